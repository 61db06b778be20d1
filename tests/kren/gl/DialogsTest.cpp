// The toolkit dialogs on a real display: the modal-dialog registry and its close-all chain over
// nested dialogs, the message box, the file dialog and the text prompt, each answered by a script
// with a deadline.

#include "KrenWxEnvironment.h"
#include "ModalScript.h"

#include "TempDir.h"
#include "engine/util/Utf8.h"
#include "kren/platform/ModalWindows.h"
#include "kren/platform/wx/FileDialog.h"
#include "kren/platform/wx/MessageDialog.h"
#include "kren/platform/wx/ModalDialogs.h"
#include "kren/platform/wx/TextEntry.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

using kren::platform::wx::ModalDialogRegistry;
using kren::platform::wx::modalDialogs;
using krentest::ModalScript;

namespace {

// The comma operator runs the registration while the program's static variables are initialised,
// ahead of the tests; the constant itself is never read.
[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

std::string utf8(std::u32string_view codePoints)
{
    std::string text;
    for (const char32_t codePoint : codePoints) {
        text += zek::util::encodeUtf8(codePoint);
    }
    return text;
}

// Presses a button of the dialog as a click would.
void press(wxDialog& dialog, int id)
{
    // No button object is looked up: the event carries only the id and goes straight to the
    // dialog's handlers, which have run by the time this returns.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(click);
}

// Gives each test a running context whose current sight is a FlagSight, so the input locks taken
// by dialogs can be counted. A test creates a dialog, calls show, which only queues it, and then
// hands a ModalScript to runDialogs, which runs the queue and delivers the results.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = krentest::makeRunningContext();
        sight = std::make_shared<krentest::FlagSight>();
        // Set before the jump, which makes it the current sight; the assertion stops the test if
        // another one is current, since the lock checks would then read the wrong object.
        context->nextSight = sight;
        context->jumpToHome();
        ASSERT_EQ(context->getCurrentSight(), sight);
    }
    void TearDown() override
    {
        // The registry is shared by all tests of the process, so a dialog left listed or a chain
        // still running would spill over into the next test.
        EXPECT_EQ(modalDialogs().size(), 0u);
        EXPECT_FALSE(modalDialogs().isClosing());
        // Lets the toolkit destroy the dialogs.
        krentest::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // Runs the queued dialogs (their modal runs return when the script or the chain ends them), then
    // the frame step that delivers their results.
    void runDialogs(ModalScript& script)
    {
        // From the toolkit's idle processing, as the canvas runs the UI tasks.
        bool ran = false;
        // idle() returns only after the modal runs inside it have ended, nested ones included, so
        // `ran` turns true when no dialog of this test is open any more.
        wxTheApp->CallAfter([&] {
            context->idle();
            ran = true;
        });
        EXPECT_TRUE(krentest::runEventLoopUntil([&] { return ran; }, std::chrono::seconds(30)));
        EXPECT_FALSE(script.timedOut()) << "steps done: " << script.stepsDone();
        EXPECT_TRUE(script.finished()) << "steps done: " << script.stepsDone();
        // The onResult callbacks run here and not while the dialogs close. Tests may therefore
        // look at their answers only after runDialogs.
        context->updateFrame();
    }

    // One test resets this early to see what happens to a queued dialog. `sight` is held
    // separately, so its lock state can still be read then.
    std::shared_ptr<krentest::TestContext> context;
    std::shared_ptr<krentest::FlagSight> sight;
};

// Every message box of these tests shows this text: the clipboard belongs to the display, which tests
// running in parallel share, so whichever box copies last leaves the same text.
const std::string boxText = utf8(U"player 12345 \u3042");

// What one onResult call passed on. Tests collect these in a vector so that a missing or repeated
// call shows up in its size.
struct Answer {
    bool ok = false;
    std::string text;
};

} // namespace

TEST_F(DialogFixture, RegistryAsksTheNewestAndPassesTheRequestOnAsEachLeaves)
{
    // A registry of its own, so the shared one that TearDown checks stays untouched.
    ModalDialogRegistry registry;
    // With nothing listed there is nobody to ask: the call returns false and starts no chain.
    EXPECT_FALSE(registry.closeAll());
    EXPECT_FALSE(registry.isClosing());

    std::vector<std::string> asked;
    const auto make = [&](const char* name) {
        auto handle = kren::platform::wx::makeDialogHandle(new wxDialog(nullptr, wxID_ANY, name));
        // The handler does not skip the event, so a close request is only noted down and the
        // dialog stays. The test itself decides when each dialog leaves, by calling remove.
        handle->Bind(wxEVT_CLOSE_WINDOW, [&asked, name](wxCloseEvent&) { asked.push_back(name); });
        return handle;
    };
    auto a = make("a");
    auto b = make("b");
    auto c = make("c");
    // Delivers queued events at once without running an event loop, so the test can look at the
    // state before and after each request.
    const auto handleQueued = [] { wxTheApp->ProcessPendingEvents(); };

    registry.add(a);
    // Adding the same dialog twice keeps one entry; otherwise a single remove would leave it
    // listed.
    registry.add(a);
    EXPECT_EQ(registry.size(), 1u);
    registry.add(b);
    EXPECT_TRUE(registry.closeAll());
    EXPECT_TRUE(registry.isClosing());
    EXPECT_TRUE(asked.empty()) << "the request is queued, never handled inside the call";
    EXPECT_FALSE(registry.closeAll()) << "a chain runs already";
    handleQueued();
    EXPECT_EQ(asked, (std::vector<std::string> { "b" }));

    // `c` was never added. While a chain runs, even this removal sends the request on, and as `b`
    // is still the newest it is asked a second time.
    registry.remove(c.get());
    handleQueued();
    EXPECT_EQ(asked, (std::vector<std::string> { "b", "b" })) << "an unlisted dialog asks the newest again";
    registry.remove(b.get());
    handleQueued();
    EXPECT_EQ(asked, (std::vector<std::string> { "b", "b", "a" }));
    // Removing the last entry ends the chain and queues nothing more, so `asked` stays at three
    // after the next delivery.
    registry.remove(a.get());
    EXPECT_FALSE(registry.isClosing());
    EXPECT_EQ(registry.size(), 0u);
    handleQueued();
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(DialogFixture, CloseAllEndsNestedDialogsNewestFirst)
{
    std::vector<std::string> log;
    auto message = kren::platform::makeMessageDialog(boxText, "caption", "");
    message->onResult
        = [&](bool ok) { log.push_back(std::string("message result ") + (ok ? "ok" : "not ok")); };
    auto entry = kren::platform::makeTextEntry("middle", "caption", "kept");
    entry->onResult = [&](bool ok, const std::string& text) {
        log.push_back(std::string("entry result ") + (ok ? "ok " : "not ok ") + text);
    };
    auto file = kren::platform::makeFileDialog("inner", "Image files|*.png", "/", "");
    file->onResult = [&](bool ok, const std::string&) {
        log.push_back(std::string("file result ") + (ok ? "ok" : "not ok"));
    };
    // Skipping the event lets the dialog's own close handling go on after the log entry; without
    // it the dialog would stay open.
    const auto watchClose = [&](wxDialog& dialog, std::string name) {
        dialog.Bind(wxEVT_CLOSE_WINDOW, [&log, name](wxCloseEvent& event) {
            log.push_back("close " + name);
            event.Skip();
        });
    };

    // The steps nest rather than follow one another: the first is still inside its idle() call
    // while the second runs in the text prompt, and the second likewise while the third runs in
    // the file dialog. The "ended" lines are logged on the way back out, innermost first.
    ModalScript script({
        [&](wxDialog& dialog) {
            watchClose(dialog, "message");
            // show only queues the prompt; the idle() call below runs it modally on top of the
            // message box and returns once it has closed.
            entry->show(context);
            context->idle();
            log.push_back("entry ended");
            return true;
        },
        [&](wxDialog& dialog) {
            watchClose(dialog, "entry");
            file->show(context);
            context->idle();
            log.push_back("file ended");
            return true;
        },
        [&](wxDialog& dialog) {
            watchClose(dialog, "file");
            EXPECT_EQ(modalDialogs().size(), 3u);
            // Each open dialog holds its own input lock, so three dialogs make three locks and the
            // scene stays locked until the last is released.
            EXPECT_EQ(sight->inputLockCount(), 3);
            EXPECT_TRUE(kren::platform::wx::closeAllModalDialogs());
            // The first call has started the chain, so the second has nothing to start and returns
            // false.
            EXPECT_FALSE(kren::platform::wx::closeAllModalDialogs());
            return true;
        },
    });
    message->show(context);
    runDialogs(script);

    // Each dialog that leaves passes the request to the next older one, so closes and ends
    // alternate from the file dialog outwards. The three results come after all of them, from
    // updateFrame, in the order the dialogs ended. The entry's line ends in a space because a
    // cancel delivers an empty text.
    EXPECT_EQ(log,
        (std::vector<std::string> { "close file", "file ended", "close entry", "entry ended", "close message",
            "file result not ok", "entry result not ok ", "message result ok" }))
        << "a box with only an OK button ends with OK however it is closed";
    EXPECT_EQ(entry->value, "kept");
    EXPECT_FALSE(sight->isInputLocked());
}

TEST_F(DialogFixture, ClosingTheTopmostModalWindowEndsOnlyTheNewest)
{
    EXPECT_FALSE(kren::platform::closeTopmostModalWindow()) << "none open";
    std::vector<std::string> log;
    auto message = kren::platform::makeMessageDialog(boxText, "caption", "");
    message->onResult = [&](bool) { log.push_back("message result"); };
    auto entry = kren::platform::makeTextEntry("inner", "caption", "kept");
    entry->onResult = [&](bool ok, const std::string&) { log.push_back(ok ? "entry ok" : "entry not ok"); };
    // The second step runs inside the first one's idle() call and closes only the prompt. The
    // first step then goes on with one dialog left and closes the message box with its own call.
    ModalScript script({
        [&](wxDialog&) {
            entry->show(context);
            context->idle();
            log.push_back("entry ended");
            // The outer box stays open until it is closed by itself.
            EXPECT_EQ(modalDialogs().size(), 1u);
            return kren::platform::closeTopmostModalWindow();
        },
        [&](wxDialog&) {
            EXPECT_EQ(modalDialogs().size(), 2u);
            return kren::platform::closeTopmostModalWindow();
        },
    });
    message->show(context);
    runDialogs(script);
    // "entry ended" comes first because it is logged during the modal run, while both results wait
    // for the frame step.
    EXPECT_EQ(log, (std::vector<std::string> { "entry ended", "entry not ok", "message result" }));
}

TEST_F(DialogFixture, MessageBoxLocksTheSceneAndLeavesItsTextOnTheClipboard)
{
    // The clipboard belongs to the display that tests running in parallel share, and a copy is lost when
    // the process that made it ends first; a few tries tell that apart from a box that never copies.
    std::vector<std::string> seen;
    // Stops at the first try that reads the expected text back, and gives up after five.
    for (int attempt = 0; attempt < 5 && (seen.empty() || seen.back() != boxText); ++attempt) {
        auto message = kren::platform::makeMessageDialog(boxText, "Account", "more below");
        std::vector<bool> answers;
        message->onResult = [&](bool ok) { answers.push_back(ok); };
        ModalScript script({ [&](wxDialog& dialog) {
            EXPECT_TRUE(sight->isInputLocked());
            EXPECT_EQ(dialog.GetTitle(), "Account");
            press(dialog, wxID_OK);
            return true;
        } });
        message->show(context);
        // The lock is taken by show itself, before the box has run, so the scene gets no input
        // while the dialog waits in the queue.
        EXPECT_TRUE(sight->isInputLocked()) << "locked from show on";
        runDialogs(script);
        EXPECT_EQ(answers, (std::vector<bool> { true }));
        EXPECT_FALSE(sight->isInputLocked());

        ASSERT_TRUE(wxTheClipboard->Open());
        wxTextDataObject held;
        // The placeholder keeps a clipboard without text apart from one holding an empty string in
        // the failure message.
        seen.push_back(
            wxTheClipboard->GetData(held) ? held.GetText().utf8_string() : std::string("(nothing)"));
        wxTheClipboard->Close();
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), boxText) << "every try: " << ::testing::PrintToString(seen);
}

TEST_F(DialogFixture, MessageBoxWithoutCallbackStillShowsAndCloses)
{
    // onResult is left unset on purpose: delivering the result in updateFrame must cope with an
    // empty callback.
    auto message = kren::platform::makeMessageDialog(boxText, "", "");
    bool shown = false;
    ModalScript script({ [&](wxDialog& dialog) {
        shown = true;
        press(dialog, wxID_OK);
        return true;
    } });
    message->show(context);
    runDialogs(script);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(sight->isInputLocked());
}

TEST_F(DialogFixture, FileDialogDeliversTheChosenPathOrACancel)
{
    qvtest::TempDir folder;
    // The file has to exist on disk, or the chooser would have nothing to select under the default
    // name.
    const std::string chosen = folder.write("picture.png", "png").string();
    auto file = kren::platform::makeFileDialog(
        "Pick", "Image files|*.bmp;*.jpeg;*.jpg;*.jpe;*.jp2;*.png", folder.str(), "picture.png");
    std::vector<Answer> answers;
    file->onResult = [&](bool ok, const std::string& path) { answers.push_back({ ok, path }); };

    // The first step returns false until the chooser reports the expected path, so OK is pressed
    // only after the selection has arrived.
    ModalScript choose({
        [&](wxDialog& dialog) {
            // The chooser selects the default file once it has read the folder.
            return static_cast<wxFileDialog&>(dialog).GetPath().utf8_string() == chosen;
        },
        [&](wxDialog& dialog) {
            press(dialog, wxID_OK);
            return true;
        },
    });
    file->show(context);
    runDialogs(choose);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_EQ(answers[0].text, chosen);

    // The same object is shown a second time, which checks that a dialog can be reused and that
    // each showing delivers exactly one more answer.
    ModalScript cancel({ [&](wxDialog&) { return kren::platform::wx::closeAllModalDialogs(); } });
    file->show(context);
    runDialogs(cancel);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].ok);
}

namespace {

// Types as a key press would: the key recorder sees the selection, then the text goes in at it.
void type(wxTextCtrl& control, const std::string& text)
{
    // The event has no key code; it only gives the dialog's key handler a chance to record the
    // selection before WriteText changes it.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.SetEventObject(&control);
    control.GetEventHandler()->ProcessEvent(key);
    control.WriteText(wxString::FromUTF8(text));
    // What the dialog put off until the insertion was complete.
    wxTheApp->ProcessPendingEvents();
}

wxTextCtrl& textOf(wxDialog& dialog)
{
    // The cast is unchecked, so call this only from steps that run in a text prompt.
    auto* control = static_cast<kren::platform::wx::TextEntry::Dialog&>(dialog).textControl();
    EXPECT_NE(control, nullptr);
    return *control;
}

} // namespace

TEST_F(DialogFixture, TextEntryLimitsTheDisplayWidthAsTypedAndPasted)
{
    // A full-width letter counts as two columns and takes three bytes in UTF-8, so widths,
    // characters and bytes all differ in the rows below.
    const std::string fw = utf8(U"\uFF21");
    const std::string thirteen = "abcdefghijklm";
    const std::string fourteen = thirteen + "n";
    struct Row {
        const char* what;
        std::string start;
        long caret;
        std::string typed;
        std::string text;
        long caretAfter;
    };
    std::string eight;
    for (int i = 0; i < 8; ++i) {
        eight += fw;
    }
    // The limit is 14 columns. A full text refuses "X" (14 + 1 = 15) and stays as it was. At the
    // end of thirteen letters a full-width one does not fit the single column left. After the
    // fifth letter it goes in and the final "m" drops out: 5 + 2 + 7 = 14. Eight pasted full-width
    // letters (16) are cut to seven. Whenever the limit takes effect the caret returns to where it
    // was; only the fitting "d" moves it, from 3 to 4.
    const Row rows[] = {
        { "fifteenth half-width in the middle", fourteen, 4, "X", fourteen, 4 },
        { "fifteenth half-width at the end", fourteen, 14, "X", fourteen, 14 },
        { "full width at the end of thirteen", thirteen, 13, fw, thirteen, 13 },
        { "full width after the fifth", thirteen, 5, fw, "abcde" + fw + "fghijkl", 5 },
        { "twenty letters pasted", "", 0, "abcdefghijklmnopqrst", fourteen, 0 },
        { "eight full width pasted", "", 0, eight, eight.substr(0, 7 * fw.size()), 0 },
        { "a fitting character", "abc", 3, "d", "abcd", 4 },
    };
    auto entry = kren::platform::makeTextEntry("Name", "Name", "start");
    entry->maxWidth = 14;
    std::vector<Answer> answers;
    entry->onResult = [&](bool ok, const std::string& text) { answers.push_back({ ok, text }); };
    ModalScript script({ [&](wxDialog& dialog) {
        wxTextCtrl& control = textOf(dialog);
        EXPECT_EQ(control.GetValue(), "start");
        for (const auto& row : rows) {
            // The value goes in first because setting it moves the caret, which would undo the
            // position chosen for the row.
            control.SetValue(wxString::FromUTF8(row.start));
            control.SetInsertionPoint(row.caret);
            type(control, row.typed);
            EXPECT_EQ(control.GetValue().utf8_string(), row.text) << row.what;
            long from = -1;
            long to = -1;
            control.GetSelection(&from, &to);
            EXPECT_EQ(from, row.caretAfter) << row.what;
            // Equal ends mean that no selection is left behind, only a caret.
            EXPECT_EQ(to, row.caretAfter) << row.what;
        }
        press(dialog, wxID_CANCEL);
        return true;
    } });
    entry->show(context);
    runDialogs(script);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].text, "");
    EXPECT_EQ(entry->value, "start") << "a cancel keeps the previous value";
}

TEST_F(DialogFixture, CodeEntryTakesUpperCaseCodesOfLimitedLength)
{
    for (const int maxLength : { 0, 6 }) {
        auto entry = kren::platform::makeTextEntry("Code", "Code", "");
        entry->options = kren::platform::TextEntry::kOptionCode;
        entry->maxLength = maxLength;
        std::vector<Answer> answers;
        entry->onResult = [&](bool ok, const std::string& text) { answers.push_back({ ok, text }); };
        // A maxLength of 0 does not mean unlimited for a code: 19 characters are taken then.
        const size_t limit = maxLength == 0 ? 19 : 6;
        ModalScript script({ [&](wxDialog& dialog) {
            wxTextCtrl& control = textOf(dialog);
            type(control, "ab-1");
            EXPECT_EQ(control.GetValue(), "AB-1");
            for (const char letter : std::string("cdefghijklmnopqrstuvwxyz")) {
                // Puts each letter at the end, wherever the previous correction or refusal left
                // the caret.
                control.SetInsertionPointEnd();
                type(control, std::string(1, letter));
            }
            EXPECT_EQ(control.GetValue().length(), limit) << "later characters are refused";
            press(dialog, wxID_OK);
            return true;
        } });
        entry->show(context);
        runDialogs(script);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].ok);
        // "AB-1" uses four places, so a limit of 19 leaves room for C to Q and a limit of 6 for
        // "CD" only.
        EXPECT_EQ(answers[0].text, std::string("AB-1CDEFGHIJKLMNOPQRSTUVWXYZ").substr(0, limit));
        EXPECT_EQ(entry->value, answers[0].text);
    }
}

TEST_F(DialogFixture, TextEntryRemovesSymbolsAndAsksAgainForAnEmptyResult)
{
    const std::string tile = utf8(U"\U0001F004");
    // Each row first enters only the tile, which is removed on OK and leaves nothing. Without the
    // allow-empty option the prompt asks again: the second text keeps its symbols in the first row
    // and loses its leading one in the next, giving "abc". With the option the empty text is
    // accepted at once.
    const struct {
        int options;
        std::string second; // typed when asked again; empty: not asked again
        Answer answer;
    } rows[] = {
        { 0, utf8(U"\u266Aabc\u2605"), { true, utf8(U"\u266Aabc\u2605") } },
        { 0, utf8(U"\u2728abc"), { true, "abc" } },
        { kren::platform::TextEntry::kOptionAllowEmpty, "", { true, "" } },
    };
    for (const auto& row : rows) {
        auto entry = kren::platform::makeTextEntry("Comment", "Comment", "old");
        entry->options = row.options;
        std::vector<Answer> answers;
        entry->onResult = [&](bool ok, const std::string& text) { answers.push_back({ ok, text }); };
        const wxDialog* first = nullptr;
        std::vector<ModalScript::Step> steps { [&](wxDialog& dialog) {
            first = &dialog;
            textOf(dialog).SetValue(wxString::FromUTF8(tile));
            press(dialog, wxID_OK);
            return true;
        } };
        // The script must finish all its steps, so the second is added only where the prompt is
        // expected to come back.
        if (!row.second.empty()) {
            steps.push_back([&](wxDialog& dialog) {
                EXPECT_EQ(&dialog, first) << "the same dialog again";
                EXPECT_EQ(textOf(dialog).GetValue().utf8_string(), tile) << "its text unchanged";
                textOf(dialog).SetValue(wxString::FromUTF8(row.second));
                press(dialog, wxID_OK);
                return true;
            });
        }
        ModalScript script(steps);
        entry->show(context);
        runDialogs(script);
        ASSERT_EQ(answers.size(), 1u) << row.second;
        EXPECT_EQ(answers[0].ok, row.answer.ok);
        EXPECT_EQ(answers[0].text, row.answer.text);
        // An accepted result replaces "old", even when it is empty; only a cancel keeps the former
        // value.
        EXPECT_EQ(entry->value, row.answer.text);
    }
}

TEST_F(DialogFixture, DialogsNotOwnedBySharedPointersRefuseToShow)
{
    // These objects live on the stack, so show cannot obtain a shared pointer to itself and
    // throws. It has to do so before locking the input, or the last check would find the scene
    // still locked.
    kren::platform::wx::TextEntry entry;
    EXPECT_THROW(entry.show(context), std::bad_weak_ptr);
    kren::platform::wx::FileDialog file;
    EXPECT_THROW(file.show(context), std::bad_weak_ptr);
    kren::platform::wx::MessageDialog message;
    EXPECT_THROW(message.show(context), std::bad_weak_ptr);
    EXPECT_FALSE(sight->isInputLocked());
}

TEST_F(DialogFixture, ADialogQueuedWhenTheContextGoesShowsNothing)
{
    auto message = kren::platform::makeMessageDialog(boxText, "", "");
    bool answered = false;
    message->onResult = [&](bool) { answered = true; };
    // Queued only: runDialogs is never called here, so the task still waits in the context when
    // that is destroyed.
    message->show(context);
    EXPECT_TRUE(sight->isInputLocked());
    context.reset();
    EXPECT_FALSE(sight->isInputLocked()) << "the dropped task releases the lock";
    // The queued task held the other reference; one owner left means it was destroyed and not
    // merely skipped.
    EXPECT_EQ(message.use_count(), 1) << "and the dialog";
    EXPECT_FALSE(answered);
    // Leaves the fixture with a running context again, as after the other tests, before TearDown
    // turns the event loop.
    context = krentest::makeRunningContext();
}
