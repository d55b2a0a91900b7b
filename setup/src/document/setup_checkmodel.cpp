#include "document/setup_checkmodel.h"

#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_digest.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_model.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_hex.h"

#include <algorithm>
#include <utility>

namespace {

struct SeverityTables
{
    std::array<kelm::String, 5> names;
    std::array<kelm::String, 5> icons;
};

// Built on first use; a function-local static is initialised once, also when two threads
// ask at the same time.
const SeverityTables& severityTables()
{
    static const SeverityTables tables{
        {kelm::String(), kelm::String(L"Error"), kelm::String(L"Warning"), kelm::String(L"Info"), kelm::String(L"Debug")},
        {kelm::String(L"tick.png"), kelm::String(L"error.png"), kelm::String(L"warning.png"), kelm::String(L"info.png"),
         kelm::String(L"debug.png")},
    };
    return tables;
}

const kelm::String& emptyText()
{
    static const kelm::String empty;
    return empty;
}

} // namespace

const kelm::String& severityName(int severity)
{
    if (severity < SetupCheckSeverity::Error || severity > SetupCheckSeverity::Debug)
        return emptyText();
    return severityTables().names[static_cast<std::size_t>(severity)];
}

const kelm::String& severityIcon(int severity)
{
    if (severity < SetupCheckSeverity::AllClear || severity > SetupCheckSeverity::Debug)
        return emptyText();
    return severityTables().icons[static_cast<std::size_t>(severity)];
}

std::string setupCheckMessageKey(std::int32_t severity, const kelm::String& text)
{
    // Text becomes bytes as UTF-16LE, so equal messages give the keys they give everywhere;
    // a character beyond the BMP takes a surrogate pair.
    std::string bytes;
    bytes.reserve(4 + 2 * text.length() + 8);
    const auto word = static_cast<std::uint32_t>(severity);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((word >> shift) & 0xFF));
    const auto unit = [&bytes](std::uint32_t code) {
        bytes.push_back(static_cast<char>(code & 0xFF));
        bytes.push_back(static_cast<char>((code >> 8) & 0xFF));
    };
    for (const wchar_t ch : text.ToStdWstring()) {
        const auto code = static_cast<std::uint32_t>(ch);
        if (code >= 0x10000 && code <= 0x10FFFF) {
            const std::uint32_t offset = code - 0x10000;
            unit(0xD800 + (offset >> 10));
            unit(0xDC00 + (offset & 0x3FF));
        } else {
            unit(code);
        }
    }
    kelm::Sha1 digest;
    digest.update(bytes.data(), bytes.size());
    const kelm::Sha1::Digest sum = digest.final();
    return kelm::BytesToHexString(sum.data(), sum.size());
}

// ---- SetupCheckItem ----

const std::string& SetupCheckItem::messageKey()
{
    if (key.empty())
        key = setupCheckMessageKey(severity, text);
    return key;
}

bool SetupCheckItem::isStale() const
{
    return sticky != 1 && owner != nullptr && generation < owner->runCount;
}

// ---- columns ----

SetupCheckModelTraits::SetupCheckModelTraits()
{
    Column& severity = addColumn(kelm::translate(L"Severity"));
    severity.displayText = [](const std::unique_ptr<SetupCheckItem>& row) { return severityName(row->severity); };
    severity.icon = true;
    severity.values[kelm::ValueRole::Image] = [](const std::unique_ptr<SetupCheckItem>& row) {
        return kelm::Variant(severityIcon(row->severity));
    };
    Column& message = addColumn(kelm::translate(L"Message"));
    message.displayText = [](const std::unique_ptr<SetupCheckItem>& row) { return row->text; };
}

kelm::String SetupCheckModelTraits::getDisplayText(const std::unique_ptr<SetupCheckItem>& row, int column) const
{
    if (!row)
        return kelm::String();
    return column == 0 ? severityName(row->severity) : row->text;
}

// ---- SetupCheckModel ----

SetupCheckModel::SetupCheckModel(Setup* setup) : m_setup(setup) {}

SetupCheckModel::~SetupCheckModel()
{
    // The rows point at their owners: they go first.
    m_keys.clear();
    rows().clear();
}

SetupCheckItem& SetupCheckModel::addError(const kelm::String& text, const SetupLocation& location, std::int32_t sticky)
{
    return post(SetupCheckSeverity::Error, text, location, sticky);
}

SetupCheckItem& SetupCheckModel::addWarning(const kelm::String& text, const SetupLocation& location, std::int32_t sticky)
{
    return post(SetupCheckSeverity::Warning, text, location, sticky);
}

SetupCheckItem& SetupCheckModel::addInfo(const kelm::String& text, const SetupLocation& location)
{
    return post(SetupCheckSeverity::Info, text, location, 1);
}

SetupCheckItem& SetupCheckModel::addError(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky)
{
    return post(SetupCheckSeverity::Error, text, SetupLocation{item, 0, {}}, sticky ? 1 : 0);
}

SetupCheckItem& SetupCheckModel::addWarning(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky)
{
    return post(SetupCheckSeverity::Warning, text, SetupLocation{item, 0, {}}, sticky ? 1 : 0);
}

SetupCheckItem& SetupCheckModel::addInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item)
{
    return post(SetupCheckSeverity::Info, text, SetupLocation{item, 0, {}}, 1);
}

SetupCheckItem& SetupCheckModel::post(std::int32_t severity, const kelm::String& text, const SetupLocation& location,
                                      std::int32_t sticky)
{
    SetupCheckAlgorithm& owner = currentAlgorithm();
    auto item = std::make_unique<SetupCheckItem>();
    item->owner = &owner;
    item->severity = severity;
    item->text = text;
    // The location's list stays with the poster.
    item->location.item = location.item;
    item->location.word = location.word;
    item->sticky = sticky;
    item->generation = owner.runCount;
    item->claims.push_back({m_subject, owner.runCount});
    return insertMessage(std::move(item));
}

SetupCheckItem& SetupCheckModel::insertMessage(std::unique_ptr<SetupCheckItem> item)
{
    if (!item)
        throw kelm::InternalException(L"SetupCheckModel::insertMessage: no message");
    const std::string& key = item->messageKey();
    ++m_revision;
    const auto found = m_keys.find(key);
    if (found == m_keys.end()) {
        SetupCheckItem* filed = item.get();
        if (filed->owner)
            filed->generation = filed->owner->runCount;
        m_keys.emplace(key, filed);
        rows().push_back(std::move(item));
        const int row = rowCount() - 1;
        const kelm::GuardedPtr<const SetupCheckModel> self(this);
        rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
        if (self)
            emitReset();
        if (self)
            messageFiled(*filed, true);
        return *filed;
    }
    SetupCheckItem& filed = *found->second;
    // Who claims the message is kept across posts of its owner; another owner takes it over
    // with its own claims.
    std::vector<SetupCheckItem::Claim> claims;
    if (filed.owner == item->owner) {
        claims = std::move(filed.claims);
        for (SetupCheckItem::Claim& claim : item->claims) {
            const auto same = std::find_if(claims.begin(), claims.end(),
                                           [&claim](const SetupCheckItem::Claim& c) { return c.subject == claim.subject; });
            if (same != claims.end())
                same->generation = claim.generation;
            else
                claims.push_back(std::move(claim));
        }
    } else {
        claims = std::move(item->claims);
    }
    filed = std::move(*item);
    filed.claims = std::move(claims);
    if (filed.owner)
        filed.generation = filed.owner->runCount;
    messageFiled(filed, false);
    return filed;
}

void SetupCheckModel::beginUpdate(SetupCheckAlgorithm& algorithm)
{
    m_scopes.push_back(&algorithm);
    ++algorithm.runCount;
}

void SetupCheckModel::endUpdate(SetupCheckAlgorithm& algorithm)
{
    if (m_scopes.empty() || m_scopes.back() != &algorithm)
        throw kelm::InternalException(L"SetupCheckModel::endUpdate: not matched with beginUpdate");
    m_scopes.pop_back();
    if (m_scopes.empty())
        removeStaleMessages();
}

SetupCheckAlgorithm& SetupCheckModel::currentAlgorithm() const
{
    if (m_scopes.empty())
        throw kelm::InternalException(L"SetupCheckModel::currentAlgorithm(): Scope not active");
    return *m_scopes.back();
}

SetupCheckAlgorithm* SetupCheckModel::findAlgorithm(std::type_index type) const
{
    const auto found = m_owners.find(type);
    return found != m_owners.end() ? found->second.get() : nullptr;
}

SetupCheckAlgorithm& SetupCheckModel::makeAlgorithm(std::type_index type, std::unique_ptr<SetupCheckAlgorithm> made)
{
    return *m_owners.emplace(type, std::move(made)).first->second;
}

void SetupCheckModel::removeStaleMessages()
{
    std::vector<SetupCheckItem*> stale;
    for (const std::unique_ptr<SetupCheckItem>& row : rows()) {
        if (row->isStale())
            stale.push_back(row.get());
    }
    if (stale.empty())
        return;
    const kelm::GuardedPtr<const SetupCheckModel> self(this);
    // In row order, each row announced on its own: the rows after it have moved up by then.
    int searchFrom = 0;
    for (SetupCheckItem* item : stale) {
        const auto& all = rows();
        const auto at = std::find_if(all.begin() + searchFrom, all.end(),
                                     [item](const std::unique_ptr<SetupCheckItem>& row) { return row.get() == item; });
        if (at == all.end())
            continue;
        const int row = static_cast<int>(at - all.begin());
        removeAt(row);
        if (!self)
            return;
        emitReset();
        if (!self)
            return;
        searchFrom = row;
    }
}

SetupCheckItem& SetupCheckModel::addAdhocError(const kelm::String& text, const SetupLocation& location)
{
    SetupCheckScope scope(*this, algorithm<SetupCheckAlgorithmAdhoc>());
    SetupCheckItem& filed = addError(text, location, 1);
    scope.end();
    return filed;
}

SetupCheckItem& SetupCheckModel::addAdhocInfo(const kelm::String& text, const SetupLocation& location)
{
    SetupCheckScope scope(*this, algorithm<SetupCheckAlgorithmAdhoc>());
    SetupCheckItem& filed = addInfo(text, location);
    scope.end();
    return filed;
}

void SetupCheckModel::addAdhocInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item)
{
    addAdhocInfo(text, SetupLocation{item, 0, {}});
}

void SetupCheckModel::clear()
{
    m_keys.clear();
    ++m_revision;
    VectorModel::clear();
}

void SetupCheckModel::removeAt(int row)
{
    if (!isValidRow(row))
        return;
    m_keys.erase(rowAt(row)->messageKey());
    ++m_revision;
    VectorModel::removeAt(row);
}

void SetupCheckModel::refresh()
{
    clear();
    if (m_setup)
        m_setup->setupCheckModel().runEditChecks();
    else
        runEditChecks();
}

std::array<int, 5> SetupCheckModel::countBySeverity() const
{
    std::array<int, 5> counts{};
    for (const std::unique_ptr<SetupCheckItem>& row : rows()) {
        const int severity = row->severity;
        ++counts[severity >= SetupCheckSeverity::Error && severity <= SetupCheckSeverity::Debug
                     ? static_cast<std::size_t>(severity - 1)
                     : 4];
    }
    return counts;
}

SetupCheckItem* SetupCheckModel::findMessage(std::int32_t severity, const kelm::String& text)
{
    const auto found = m_keys.find(setupCheckMessageKey(severity, text));
    return found != m_keys.end() ? found->second : nullptr;
}

void SetupCheckModel::runRefresh()
{
    runChecks();
    runGaugesCheck();
}

void SetupCheckModel::runEditChecks()
{
    if (!m_setup) {
        runReferencesCheck();
        runLogicCheck();
        runGaugesCheck();
        runMonitorCheck();
        return;
    }
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    runReferencesCheck();
    runLogicCheck();
    runGaugesCheck();
    runMonitorCheck();
    scope.end();
}

void SetupCheckModel::runChecksAfterEdit(const SetupEditChanges& /*changes*/)
{
    runChecks();
    runGaugesCheck();
}

void SetupCheckModel::dropOldClaims(SetupCheckAlgorithm& owner)
{
    for (const std::unique_ptr<SetupCheckItem>& row : rows()) {
        if (row->owner != &owner)
            continue;
        std::erase_if(row->claims, [&owner](const SetupCheckItem::Claim& claim) { return claim.generation < owner.runCount; });
    }
}

void SetupCheckModel::keepUnexaminedFindings(SetupCheckAlgorithm& owner,
                                             const std::unordered_set<const SetupItem*>& examined)
{
    const std::uint64_t now = owner.runCount;
    for (const std::unique_ptr<SetupCheckItem>& row : rows()) {
        if (row->owner != &owner)
            continue;
        std::erase_if(row->claims, [&](const SetupCheckItem::Claim& claim) {
            return claim.generation < now && claim.subject && examined.contains(claim.subject.get());
        });
        // A subject not examined this time still finds what it found last time.
        if (row->generation < now && !row->claims.empty())
            row->generation = now;
    }
}

// ---- scopes and subjects ----

SetupCheckScope::SetupCheckScope(SetupCheckModel& model, SetupCheckAlgorithm& algorithm)
    : m_model(&model), m_algorithm(algorithm)
{
    model.beginUpdate(algorithm);
}

SetupCheckScope::~SetupCheckScope()
{
    if (!m_model)
        return;
    try {
        end();
    } catch (...) {
        // An exception is on its way out already, or the scopes were unbalanced by the check
        // itself; neither may end the program here.
    }
}

void SetupCheckScope::end()
{
    SetupCheckModel* model = std::exchange(m_model, nullptr);
    if (model)
        model->endUpdate(m_algorithm);
}

SetupCheckSubject::SetupCheckSubject(SetupCheckModel& model, kelm::RCPtr<SetupItem> subject)
    : m_model(model), m_previous(std::exchange(model.m_subject, std::move(subject)))
{
}

SetupCheckSubject::~SetupCheckSubject()
{
    m_model.m_subject = std::move(m_previous);
}

// ---- PassiveSetupCheckModel ----

PassiveSetupCheckModel::PassiveSetupCheckModel(Setup* setup)
    : SetupCheckModel(setup), m_collector(algorithm<Collector>())
{
    beginUpdate(m_collector);
}

PassiveSetupCheckModel::~PassiveSetupCheckModel() = default;

void PassiveSetupCheckModel::readRows() const
{
    if (m_readRevision == revision())
        return;
    m_readRevision = revision();
    m_infos.clear();
    m_messages.clear();
    for (const std::unique_ptr<SetupCheckItem>& row : rows()) {
        const bool adhocInfo =
            row->severity == SetupCheckSeverity::Info && dynamic_cast<SetupCheckAlgorithmAdhoc*>(row->owner) != nullptr;
        if (adhocInfo)
            m_infos.push_back({row->text, row->location.item});
        else
            m_messages.push_back({row->severity, row->text, row->location.item, row->sticky == 1});
    }
}

const std::vector<PassiveSetupCheckModel::Info>& PassiveSetupCheckModel::infos() const
{
    readRows();
    return m_infos;
}

const std::vector<PassiveSetupCheckModel::Message>& PassiveSetupCheckModel::messages() const
{
    readRows();
    return m_messages;
}
