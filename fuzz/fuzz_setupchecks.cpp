// The setup check over setups from outside: the first byte chooses an XML setup text (through
// the XML setup import) or a store image (opened as a setup file); the load, orphan and gauge
// sequences run on it, then Refresh. Nothing may crash, a second load must repair nothing
// more, a second whole pass must find the setup as the first left it (no change to the store,
// the same findings), and every row's key is the digest of its severity and text.
#include "fuzz_scratch.h"
#include "fuzz_setupxml.h"

#include "checks/setup_setupchecks.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr std::uint8_t XmlText = 0;
constexpr std::uint8_t StoreImage = 1;
constexpr std::uint16_t DisplayType = 9;

void installCompanions()
{
    static const bool installed = [] {
        fuzz::installSetupXmlCompanions();
        installSetupCheckCompanion();
        return true;
    }();
    static_cast<void>(installed);
}

std::set<std::string> findings(const SetupCheckModel& checks)
{
    std::set<std::string> found;
    for (const auto& row : checks.rows())
        if (row->sticky != 1)
            found.insert(std::to_string(row->severity) + " " + row->text.toUtf8());
    return found;
}

void checkKeys(SetupCheckModel& checks)
{
    for (const auto& row : checks.rows())
        FUZZ_CHECK(row->messageKey() == setupCheckMessageKey(row->severity, row->text),
                   "a row's key is not its message's: " + row->text.toUtf8());
}

void exercise(SetupModel& setup)
{
    SetupCheckModel& checks = setup.setupCheckModel();
    checks.setEnabled(true);
    checks.runLoadChecks();
    // Every repair of the load is made once: a second load finds nothing more to change.
    const std::int64_t loaded = setup.revision();
    checks.runLoadChecks();
    FUZZ_CHECK(setup.revision() == loaded, "a second load changed the store");
    checks.runOrphanedCheck();
    checks.runGaugesCheck();
    checks.refresh();
    checkKeys(checks);
    // Refresh leaves out checks a full pass runs (the units check): what a second pass is held
    // to is a first full one.
    checks.runChecks();
    checks.runGaugesCheck();
    const std::int64_t revision = setup.revision();
    const std::set<std::string> before = findings(checks);
    {
        kelm::SetupUndoScope scope(setup, kelm::SetupUndoScope::JoinPriorMode);
        checks.runChecks();
        checks.runGaugesCheck();
        scope.end();
    }
    FUZZ_CHECK(setup.revision() == revision, "a second pass changed the store");
    FUZZ_CHECK(findings(checks) == before, "a second pass found something else");
    checkKeys(checks);
}

std::filesystem::path storeFile()
{
    static const std::filesystem::path path =
        fuzz::scratchFolder("fuzz-setupchecks") / ("setup." + setupExtension(DisplayType).toUtf8());
    return path;
}

fuzz::Bytes storeSeed(const std::shared_ptr<SetupModel>& setup)
{
    const std::filesystem::path path = storeFile();
    if (!setup->saveCopyAs(kelm::String(path.wstring())))
        return {StoreImage};
    std::ifstream in(path, std::ios::binary);
    fuzz::Bytes out{StoreImage};
    out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return out;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    installCompanions();
    std::vector<fuzz::Bytes> out;
    // Circular inputs, a missing reference, a logic channel with a surplus input and a maths
    // channel without inputs, in both forms.
    const std::shared_ptr<SetupModel> setup = newSetupModel(DisplayType);
    setup->setupCheckModel().setEnabled(false);
    {
        kelm::SetupUndoScope scope(*setup, kelm::String(L"seed"));
        const kelm::RCPtr<SetupItem> a = setup->addChannelWithTID(TID_SCALAR, L"A");
        const kelm::RCPtr<SetupItem> b = setup->addChannelWithTID(TID_MATHS, L"B");
        const kelm::RCPtr<SetupItem> logic = setup->addChannelWithTID(TID_ALARM, L"L");
        setup->flushNodeEvents();
        a->setReference(1, VID_NAME, *b);
        b->setReference(1, VID_NAME, *a);
        logic->setReference(3, VID_NAME, *a);
        static_cast<SetupItemImpl&>(*a).setReferenceByName(2, TID_OUTPUT, L"Gone");
        scope.end();
    }
    out.push_back(fuzz::selectedSeed(XmlText, fuzz::setupXmlText(*setup)));
    out.push_back(storeSeed(setup));
    out.push_back(fuzz::selectedSeed(XmlText, fuzz::setupXmlText(*newSetupModel(8))));
    // What the load repairs: an old odometer in place of the predefined chain, a channel that
    // needs a monitor gauge, a CAN source nothing reads and a transmit signal without its data
    // format, position, multiplier and offset.
    const std::shared_ptr<SetupModel> old = newSetupModel(DisplayType);
    old->setupCheckModel().setEnabled(false);
    {
        kelm::SetupUndoScope scope(*old, kelm::String(L"seed"));
        for (const char* name : {"Distance Trip", "Odometer", "Speed Input"})
            if (const kelm::RCPtr<SetupItem> item = old->setupItem()->findLocalUtf8(TID_OUTPUT, VID_NAME, name))
                item->removeFromParent();
        old->addChannelWithTID(TID_SCALAR, L"ODOMETER km");
        old->addChannelWithTID(TID_MAX, L"Peak");
        old->addChannel(2, L"RPM");
        const kelm::RCPtr<SetupItem> message(old->setupItem()->appendChild(TID_OUTPUT).get());
        message->setUtf8(VID_NAME, "Tx");
        const kelm::RCPtr<SetupItem> sensor(old->setupItem()->appendChild(TID_CAN_OUTPUT_SSR).get());
        sensor->setUtf8(VID_NAME, "Tx");
        message->setReference(65, VID_NAME, *sensor);
        message->insertChild(TID_GROUP, -1);
        scope.end();
    }
    out.push_back(fuzz::selectedSeed(XmlText, fuzz::setupXmlText(*old)));
    out.push_back(storeSeed(old));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    installCompanions();
    if (size == 0)
        return 0;
    std::shared_ptr<SetupModel> setup;
    try {
        if (data[0] == XmlText) {
            const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
            SetupXmlImportResult imported = setupxml::importSetupXmlText(text);
            setup = imported.setup;
        } else {
            const std::filesystem::path path = storeFile();
            {
                std::ofstream file(path, std::ios::binary | std::ios::trunc);
                file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
            }
            setup = openSetupModel(kelm::String(path.wstring()));
        }
    } catch (const kelm::Exception&) {
        // A file that does not open (the archive's parse error among them) is the readers'
        // business.
        return 0;
    }
    if (setup)
        exercise(*setup);
    return 0;
}
