// The gauge font selector's window-free rules: which faces the completion keeps for a typed
// text, what an accepted text does, and the order and merging of the face lists.
#include "fonts/setuppanels_fontfacemodels.h"
#include "fonts/setuppanels_fontselectorrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace setuppanels;

namespace {

std::vector<kelm::String> strings(std::initializer_list<const wchar_t*> texts)
{
    std::vector<kelm::String> out;
    for (const wchar_t* text : texts)
        out.emplace_back(text);
    return out;
}

} // namespace

TEST(FontSelectorRules, AFaceMatchesWhenItBeginsWithTheTypedTextInAnyCase)
{
    struct Case
    {
        const wchar_t* face;
        const wchar_t* typed;
        bool matches;
    };
    const Case cases[] = {
        {L"Arial", L"ar", true},          {L"Arial", L"AR", true},   {L"arial narrow", L"Ar", true},
        {L"Arial", L"", true},            {L"Arial", L"Arial", true}, {L"Arial", L"Arial Black", false},
        {L"Courier New", L"new", false},  {L"Courier New", L"c", true}, {L"Ärger", L"Är", true},
        {L"", L"a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(faceMatches(kelm::String(c.face), kelm::String(c.typed)), c.matches)
            << kelm::String(c.face).toUtf8() << " / " << kelm::String(c.typed).toUtf8();

    // The completion of "c" over the three faces offers the one face that begins so.
    const std::vector<kelm::String> faces = strings({L"Arial", L"Arial Black", L"Courier New"});
    std::vector<std::string> offered;
    for (const kelm::String& face : faces) {
        if (faceMatches(face, kelm::String(L"c")))
            offered.push_back(face.toUtf8());
    }
    EXPECT_EQ(offered, std::vector<std::string>{"Courier New"});
}

TEST(FontSelectorRules, AnAcceptedTextRestoresChoosesOrChangesNothing)
{
    const std::vector<kelm::String> faces = strings({L"Arial", L"Arial Black", L"Courier New"});
    struct Case
    {
        const wchar_t* text;
        AcceptedFaceAction action;
        const char* face;
    };
    const Case cases[] = {
        {L"", AcceptedFaceAction::RestoreKept, ""},
        {L"Arial Black", AcceptedFaceAction::Choose, "Arial Black"},
        {L"Arial", AcceptedFaceAction::Choose, "Arial"},
        // The look-up is exact and case-sensitive.
        {L"arial", AcceptedFaceAction::Ignore, ""},
        {L"Arial ", AcceptedFaceAction::Ignore, ""},
        {L"Courier", AcceptedFaceAction::Ignore, ""},
    };
    for (const Case& c : cases) {
        const AcceptedFace accepted = acceptedFace(kelm::String(c.text), faces);
        EXPECT_EQ(accepted.action, c.action) << kelm::String(c.text).toUtf8();
        EXPECT_EQ(accepted.face.toUtf8(), c.face) << kelm::String(c.text).toUtf8();
    }
    EXPECT_EQ(acceptedFace(kelm::String(L"Arial"), {}).action, AcceptedFaceAction::Ignore);
}

TEST(FontSelectorRules, FaceListsSortWithoutCaseTiesByCodeUnitsAndHoldEachNameOnce)
{
    std::vector<kelm::String> names = strings({L"b", L"Arial", L"arial", L"ARIAL", L"Bitstream", L"a"});
    std::sort(names.begin(), names.end(), faceNameLess);
    std::vector<std::string> sorted;
    for (const kelm::String& name : names)
        sorted.push_back(name.toUtf8());
    EXPECT_EQ(sorted, (std::vector<std::string>{"a", "ARIAL", "Arial", "arial", "b", "Bitstream"}));

    // A registered face the system lists already is not listed twice; names differing in case
    // are different faces.
    const std::vector<kelm::String> merged =
        mergedFaceNames(strings({L"Arial", L"DejaVu Sans", L"Arial"}), strings({L"DejaVu Sans", L"dejavu sans", L"Embedded"}));
    std::vector<std::string> texts;
    for (const kelm::String& name : merged)
        texts.push_back(name.toUtf8());
    EXPECT_EQ(texts, (std::vector<std::string>{"Arial", "DejaVu Sans", "dejavu sans", "Embedded"}));
}
