#include "system/kelm_dllhandler.h"

#include "system/kelm_path.h"

#include <dlfcn.h>

namespace kelm {

DllHandler::~DllHandler()
{
    free();
}

String DllHandler::resolve(const String& path)
{
    if (path.empty() || IsAbsolutePath(path))
        return path;
    return JoinPath(DefaultFolder(), path);
}

bool DllHandler::load(const String& path)
{
    free();
    m_path = resolve(path);
    m_lastError.clear();
    if (m_path.empty())
    {
        m_lastError = "empty library path";
        return false;
    }
    return open(m_path.toUtf8());
}

bool DllHandler::loadByName(const std::string& fileName)
{
    free();
    m_path = String::fromUtf8(fileName);
    m_lastError.clear();
    if (fileName.empty() || fileName.find('/') != std::string::npos)
    {
        m_lastError = "not a library file name: " + fileName;
        return false;
    }
    return open(fileName);
}

bool DllHandler::open(const std::string& name)
{
    dlerror();
    m_handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr)
    {
        const char* reason = dlerror();
        m_lastError = reason != nullptr ? reason : "unknown loader error";
        return false;
    }
    return true;
}

void* DllHandler::procAddress(const char* name) const
{
    if (m_handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(m_handle, name);
}

void DllHandler::free()
{
    if (m_handle == nullptr)
        return;
    dlclose(m_handle);
    m_handle = nullptr;
}

} // namespace kelm
