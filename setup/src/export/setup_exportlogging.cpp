#include "export/setup_exportlogging.h"

#include "logging/setup_logrecordtable.h"
#include "logging/setup_logsetupfile.h"

#include "base/kelm_exception.h"

namespace Display {

Error LoggerRecordTable::build(Obsidia5::Session& session, bool variant)
{
    try {
        LogRecordTableBuilder builder(SetupItemAdaptor(OB5_getRoot(session.handle())));
        builder.build(variant);
    } catch (const kelm::Exception& error) {
        return {Error::Failed, error.message()};
    }
    return {};
}

Error LoggerSetupFile::write(const Obsidia5::Session& session, const kelm::String& path, bool variant)
{
    try {
        LogSetupFileWriter writer(session);
        return writer.write(path, variant);
    } catch (const kelm::Exception& error) {
        return {Error::Failed, error.message()};
    }
}

RecordTableBuilder& loggerRecordTable()
{
    // Stateless: one instance serves every export, on any thread.
    static LoggerRecordTable builder;
    return builder;
}

LogSetupWriter& loggerSetupFile()
{
    static LoggerSetupFile writer;
    return writer;
}

} // namespace Display
