// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tests' eyes on the Windows window, as a tool that reads another
// program's windows sees it: it finds the window by its class and each
// control by its id, and asks them with the messages any program may send
// (WM_GETTEXT, BM_GETCHECK), which the window answers on its own thread as
// soon as the thread takes them, a tone sounding or not, as a screen
// reader's question.
//
// One question a line on standard input, one answer a line of JSON on
// standard output:
//   window   title, client size, dpi, the focused control, the message box
//   panel    the six values and the pressed preset
//   places   every control's place in the client area, and the live
//            region's (liveRegion)
//   choose TITLE   the window asked about from then on, of several open
//   ask QUESTION CONTROL   one question as a screen reader asks it, timed:
//                  text, length (WM_GETTEXT, WM_GETTEXTLENGTH), check,
//                  state (BM_GETCHECK, BM_GETSTATE), selection (EM_GETSEL);
//                  name, role, states, value through the control's
//                  accessible object (AccessibleObjectFromWindow, then
//                  get_accName...: the object asked for anew each time)
//   click CONTROL  BM_CLICK, as a screen reader's action presses a button
//   settext CONTROL TEXT   WM_SETTEXT, as a screen reader's action writes
//   gone     once no window of Diapason's class is left, as a program that
//            finds Diapason by its window sees it (asked every millisecond)
//   idle           once the window's thread has taken it: a command of
//                  no control, which changes nothing, a round trip
//                  through the window's thread (an action during a tone
//                  is answered at once too; what it does waits)
//   controls TITLE   another program's window, the first whose title
//            begins with TITLE: each control in it, its dialogs' too, as
//            its id and text (an installer's page, found by its labels' ids)
//   listen   from then on, what a screen reader hears of the window's
//            process: its live-region changes
//   told     the live-region changes heard since the last `told`: each the
//            control it came from, its text, and its accessible name and
//            whether it is invisible as the screen reader reads them then
//
// Once listening, the questions are answered on a thread with a message
// loop, as a screen reader's events need: another thread reads the lines
// and posts them to it, in order with the events the window has raised
// before each.

#include "mainwindow.h"
#include "windowdesign.h"
#include "wintext.h"

#include <chrono>
#include <cstdio>
#include <oleacc.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

using diapason::design::kControls;

constexpr UINT kAnswerMs = 5000;

std::string quoted(const std::wstring& text)
{
    const std::string utf8 = diapason::utf8FromWide(text);
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::wstring textOf(HWND window)
{
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kAnswerMs, &length) == 0) {
        return L"<no answer>";
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, kAnswerMs, &copied);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

bool checked(HWND button)
{
    DWORD_PTR state = 0;
    SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_NORMAL, kAnswerMs, &state);
    return state == BST_CHECKED;
}

// The window asked about: the one of that title when several are open.
std::wstring chosenTitle;

HWND mainWindow()
{
    return FindWindowW(diapason::kMainWindowClass,
                       chosenTitle.empty() ? nullptr : chosenTitle.c_str());
}

HWND control(HWND window, std::size_t index)
{
    return GetDlgItem(window, diapason::kFirstControlId + static_cast<int>(index));
}

std::size_t indexOf(std::string_view name)
{
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name) {
            return i;
        }
    }
    return kControls.size();
}

// The message box: a dialog owned by the main window.
HWND messageBox(HWND window)
{
    struct Search
    {
        HWND owner;
        HWND found;
    } search = {window, nullptr};
    EnumWindows(
        [](HWND candidate, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t className[16] = {};
            GetClassNameW(candidate, className, 16);
            // A dialog's class; the tooltips are owned windows too.
            if (GetWindow(candidate, GW_OWNER) == s->owner && IsWindowVisible(candidate) &&
                lstrcmpW(className, L"#32770") == 0) {
                s->found = candidate;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string boxDescription(HWND box)
{
    std::string texts = "[";
    std::string buttons = "[";
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        std::string& list = lstrcmpiW(className, L"Button") == 0 ? buttons : texts;
        if (list.size() > 1) {
            list += ",";
        }
        list += quoted(textOf(child));
    }
    // An icon would be a static control of its own with no text.
    return "{\"title\":" + quoted(textOf(box)) + ",\"texts\":" + texts +
           "],\"buttons\":" + buttons + "]}";
}

std::string answerWindow()
{
    HWND const window = mainWindow();
    if (window == nullptr) {
        return "{\"found\":false}";
    }
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    std::string focus = "null";
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (control(window, i) == thread.hwndFocus && thread.hwndFocus != nullptr) {
            focus = "\"" + std::string(kControls[i].name) + "\"";
        }
    }
    HWND const box = messageBox(window);
    return "{\"found\":true,\"title\":" + quoted(textOf(window)) + ",\"client\":[" +
           std::to_string(client.right) + "," + std::to_string(client.bottom) +
           "],\"dpi\":" + std::to_string(GetDpiForWindow(window)) + ",\"focus\":" + focus +
           ",\"box\":" + (box == nullptr ? std::string("null") : boxDescription(box)) + "}";
}

std::string answerPanel()
{
    HWND const window = mainWindow();
    if (window == nullptr) {
        return "{}";
    }
    const auto text = [&](const char* name) {
        return quoted(textOf(control(window, indexOf(name))));
    };
    const auto state = [&](const char* name) {
        return checked(control(window, indexOf(name))) ? std::string("true") : std::string("false");
    };
    std::string preset = "null";
    for (int i = 0; i < 6; ++i) {
        const std::string name = "optNote" + std::to_string(i);
        if (checked(control(window, indexOf(name)))) {
            preset = "\"" + name + "\"";
        }
    }
    return "{\"txtNote\":" + text("txtNote") + ",\"txtFreq\":" + text("txtFreq") +
           ",\"labelNote\":" + text("labelNote") + ",\"labelFreq\":" + text("labelFreq") +
           ",\"chkBemol\":" + state("chkBemol") + ",\"chkboucle\":" + state("chkboucle") +
           ",\"preset\":" + preset + "}";
}

// A control's place in the client area, as [left, top, width, height];
// null for a control the window does not have.
std::string placeOf(HWND window, HWND child)
{
    RECT place = {0, 0, 0, 0};
    if (child == nullptr || GetWindowRect(child, &place) == 0) {
        return "null";
    }
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return "[" + std::to_string(place.left) + "," + std::to_string(place.top) + "," +
           std::to_string(place.right - place.left) + "," +
           std::to_string(place.bottom - place.top) + "]";
}

std::string answerPlaces()
{
    HWND const window = mainWindow();
    if (window == nullptr) {
        return "{}";
    }
    std::string out = "{";
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        out += (i == 0 ? "\"" : ",\"") + std::string(kControls[i].name) +
               "\":" + placeOf(window, control(window, i));
    }
    return out + ",\"liveRegion\":" + placeOf(window, GetDlgItem(window, diapason::kLiveRegionId)) +
           "}";
}

// Whether a popup menu is on screen, a context menu or the system menu.
// (Its items are the menu's owner's: Wine lets no other process read them.)
std::string answerMenu()
{
    HWND const popup = FindWindowW(L"#32768", nullptr);
    return popup != nullptr && IsWindowVisible(popup) ? "{\"open\":true}" : "{\"open\":false}";
}

std::string answerControls(const std::wstring& title)
{
    struct Search
    {
        const std::wstring& title;
        HWND found;
    } search = {title, nullptr};
    EnumWindows(
        [](HWND candidate, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(candidate) && textOf(candidate).rfind(s->title, 0) == 0) {
                s->found = candidate;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return "{\"found\":false}";
    }
    std::string controls = "[";
    EnumChildWindows(
        search.found,
        [](HWND child, LPARAM data) -> BOOL {
            auto& out = *reinterpret_cast<std::string*>(data);
            out += (out.size() > 1 ? ",{\"id\":" : "{\"id\":") +
                   std::to_string(GetDlgCtrlID(child)) + ",\"text\":" + quoted(textOf(child)) + "}";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return "{\"found\":true,\"controls\":" + controls + "]}";
}

using Clock = std::chrono::steady_clock;

// A timed answer: whether it came, its value as JSON, and how long it took.
std::string timed(Clock::time_point asked, const std::optional<std::string>& value)
{
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.3f", ms);
    return std::string("{\"answered\":") + (value ? "true" : "false") + ",\"ms\":" + took +
           ",\"value\":" + value.value_or("null") + "}";
}

std::optional<std::string> sent(HWND to, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(to, message, wParam, lParam, SMTO_NORMAL, kAnswerMs, &result) == 0) {
        return std::nullopt;
    }
    return std::to_string(static_cast<long long>(result));
}

std::optional<std::string> askAccessible(HWND to, const std::string& question)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(to, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        accessible == nullptr) {
        return std::nullopt;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::optional<std::string> answer;
    if (question == "role" || question == "states") {
        VARIANT value;
        VariantInit(&value);
        const HRESULT got = question == "role" ? accessible->get_accRole(self, &value)
                                               : accessible->get_accState(self, &value);
        if (SUCCEEDED(got)) {
            answer = value.vt == VT_I4 ? std::to_string(value.lVal) : std::string("null");
        }
        VariantClear(&value);
    } else {
        BSTR text = nullptr;
        const HRESULT got = question == "name" ? accessible->get_accName(self, &text)
                                               : accessible->get_accValue(self, &text);
        if (SUCCEEDED(got)) {
            answer = text == nullptr ? std::string("null") : quoted(std::wstring(text));
        }
        SysFreeString(text);
    }
    accessible->Release();
    return answer;
}

// The accessible objects are COM's; asked on a thread of their own that
// leaves COM once answered: with COM started for the probe's life, the
// 96-dpi window read as 192 under Wine in half the runs.
std::optional<std::string> accessibleAnswer(HWND to, const std::string& question)
{
    std::optional<std::string> answer;
    std::thread asking([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        answer = askAccessible(to, question);
        CoUninitialize();
    });
    asking.join();
    return answer;
}

// The control of the design's name in the window, or null.
HWND namedControl(std::string_view name)
{
    HWND const window = mainWindow();
    const std::size_t index = indexOf(name);
    return window != nullptr && index < kControls.size() ? control(window, index) : nullptr;
}

const char kNoControl[] = "{\"error\":\"no such control\"}";

std::string answerQuestion(const std::string& question, const std::string& name)
{
    HWND const to = namedControl(name);
    if (to == nullptr) {
        return kNoControl;
    }
    const Clock::time_point asked = Clock::now();
    if (question == "text") {
        wchar_t text[256] = {};
        const auto copied = sent(to, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
        return timed(asked, copied ? std::optional(quoted(text)) : std::nullopt);
    }
    if (question == "length") {
        return timed(asked, sent(to, WM_GETTEXTLENGTH));
    }
    if (question == "check") {
        return timed(asked, sent(to, BM_GETCHECK));
    }
    if (question == "state") {
        return timed(asked, sent(to, BM_GETSTATE));
    }
    if (question == "selection") {
        // Both ends in the result, with no pointers to carry to the window.
        DWORD_PTR ends = 0;
        const bool answered =
            SendMessageTimeoutW(to, EM_GETSEL, 0, 0, SMTO_NORMAL, kAnswerMs, &ends) != 0;
        return timed(asked, answered ? std::optional("[" + std::to_string(LOWORD(ends)) + "," +
                                                     std::to_string(HIWORD(ends)) + "]")
                                     : std::nullopt);
    }
    if (question == "name" || question == "role" || question == "states" || question == "value") {
        return timed(asked, accessibleAnswer(to, question));
    }
    return "{\"error\":\"unknown question\"}";
}

std::string answerAction(const std::string& action, const std::string& rest)
{
    const std::size_t space = rest.find(' ');
    HWND const to = namedControl(rest.substr(0, space));
    if (to == nullptr) {
        return kNoControl;
    }
    const Clock::time_point asked = Clock::now();
    if (action == "click") {
        return timed(asked, sent(to, BM_CLICK));
    }
    const std::wstring text =
        diapason::wideFromUtf8(space == std::string::npos ? "" : rest.substr(space + 1));
    return timed(asked, sent(to, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

// The live-region changes heard, as a JSON list's items, once listening.
std::vector<std::string> told;
// The controls the focus was said to be on (focus events), in order.
std::vector<std::string> focused;
bool listening = false;

std::string sourceOf(HWND from)
{
    HWND const window = GetParent(from);
    const int id = GetDlgCtrlID(from);
    if (window == nullptr || window != mainWindow()) {
        return "null";
    }
    if (id == diapason::kLiveRegionId) {
        return "\"liveRegion\"";
    }
    const int index = id - diapason::kFirstControlId;
    if (index >= 0 && index < static_cast<int>(kControls.size())) {
        return "\"" + std::string(kControls[static_cast<std::size_t>(index)].name) + "\"";
    }
    return "null";
}

// The name and whether it is shown, as a screen reader has them: through
// the control's accessible. A screen reader passes over what is invisible.
std::string accessibleView(HWND from, LONG object, LONG child)
{
    IAccessible* accessible = nullptr;
    VARIANT item = {};
    if (FAILED(AccessibleObjectFromEvent(from, static_cast<DWORD>(object),
                                         static_cast<DWORD>(child), &accessible, &item)) ||
        accessible == nullptr) {
        return "\"name\":null,\"invisible\":null";
    }
    BSTR name = nullptr;
    std::string out = "\"name\":";
    out += accessible->get_accName(item, &name) == S_OK && name != nullptr ? quoted(name) : "null";
    SysFreeString(name);
    VARIANT state = {};
    out += ",\"invisible\":";
    if (SUCCEEDED(accessible->get_accState(item, &state)) && state.vt == VT_I4) {
        out += (state.lVal & STATE_SYSTEM_INVISIBLE) != 0 ? "true" : "false";
    } else {
        out += "null";
    }
    accessible->Release();
    return out;
}

void CALLBACK liveRegionChanged(HWINEVENTHOOK /*hook*/, DWORD event, HWND from, LONG object,
                                LONG child, DWORD /*thread*/, DWORD /*time*/)
{
    if (event != EVENT_OBJECT_LIVEREGIONCHANGED || from == nullptr) {
        return;
    }
    told.push_back("{\"from\":" + sourceOf(from) + ",\"text\":" + quoted(textOf(from)) + "," +
                   accessibleView(from, object, child) + "}");
}

void CALLBACK focusSaid(HWINEVENTHOOK /*hook*/, DWORD event, HWND from, LONG object, LONG /*child*/,
                        DWORD /*thread*/, DWORD /*time*/)
{
    if (event == EVENT_OBJECT_FOCUS && from != nullptr && object == OBJID_CLIENT) {
        focused.push_back(sourceOf(from));
    }
}

std::string answerListen()
{
    HWND const window = mainWindow();
    DWORD process = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &process) == 0) {
        return "{\"listening\":false}";
    }
    // The accessibles asked for each event are COM objects.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Out of context, as a screen reader listens: the events come to this
    // thread's message loop, from the window's process alone.
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
                        liveRegionChanged, process, 0, WINEVENT_OUTOFCONTEXT);
    const HWINEVENTHOOK focusHook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr,
                                                    focusSaid, process, 0, WINEVENT_OUTOFCONTEXT);
    listening = hook != nullptr && focusHook != nullptr;
    return listening ? "{\"listening\":true}" : "{\"listening\":false}";
}

std::string answerTold()
{
    std::string out = "[";
    for (std::size_t i = 0; i < told.size(); ++i) {
        out += (i == 0 ? "" : ",") + told[i];
    }
    told.clear();
    return out + "]";
}

bool readLine(std::string& line)
{
    line.clear();
    HANDLE const input = GetStdHandle(STD_INPUT_HANDLE);
    char c = 0;
    DWORD read = 0;
    while (ReadFile(input, &c, 1, &read, nullptr) && read == 1) {
        if (c == '\n') {
            return true;
        }
        if (c != '\r') {
            line += c;
        }
    }
    return !line.empty();
}

void writeLine(const std::string& text)
{
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
}

// A line read (its text owned by the message), or the input's end.
constexpr UINT kLineRead = WM_APP;

DWORD WINAPI readLines(void* answering)
{
    const DWORD thread = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(answering));
    std::string line;
    while (readLine(line)) {
        PostThreadMessageW(thread, kLineRead, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
    PostThreadMessageW(thread, kLineRead, 0, 0);
    return 0;
}

void answer(const std::string& line)
{
    if (line == "window") {
        writeLine(answerWindow());
    } else if (line == "panel") {
        writeLine(answerPanel());
    } else if (line == "places") {
        writeLine(answerPlaces());
    } else if (line == "menu") {
        writeLine(answerMenu());
    } else if (line == "system menu") {
        // What Alt+Space sends the window, which a window manager keeps
        // for its own menu.
        HWND const window = mainWindow();
        const bool sent =
            window != nullptr && PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, L' ') != FALSE;
        writeLine(sent ? "{\"sent\":true}" : "{\"sent\":false}");
    } else if (line.rfind("choose ", 0) == 0) {
        chosenTitle = diapason::wideFromUtf8(std::string_view(line).substr(7));
        writeLine("{\"chosen\":true}");
    } else if (line.rfind("controls ", 0) == 0) {
        writeLine(answerControls(diapason::wideFromUtf8(std::string_view(line).substr(9))));
    } else if (line.rfind("ask ", 0) == 0) {
        const std::string asked = line.substr(4);
        const std::size_t space = asked.find(' ');
        writeLine(space == std::string::npos
                      ? std::string("{\"error\":\"no control\"}")
                      : answerQuestion(asked.substr(0, space), asked.substr(space + 1)));
    } else if (line == "idle") {
        HWND const window = mainWindow();
        const Clock::time_point asked = Clock::now();
        writeLine(timed(asked, window != nullptr ? sent(window, WM_COMMAND) : std::nullopt));
    } else if (line.rfind("click ", 0) == 0) {
        writeLine(answerAction("click", line.substr(6)));
    } else if (line.rfind("settext ", 0) == 0) {
        writeLine(answerAction("settext", line.substr(8)));
    } else if (line == "gone") {
        while (FindWindowW(diapason::kMainWindowClass, nullptr) != nullptr) {
            Sleep(1);
        }
        writeLine("{\"gone\":true}");
    } else if (line == "listen") {
        writeLine(answerListen());
    } else if (line == "told") {
        writeLine(answerTold());
    } else if (line == "focused") {
        std::string out = "[";
        for (std::size_t i = 0; i < focused.size(); ++i) {
            out += (i == 0 ? "" : ",") + focused[i];
        }
        focused.clear();
        writeLine(out + "]");
    } else {
        writeLine("{\"error\":\"unknown question\"}");
    }
}

// From `listen` on, the lines come from the reader thread, each answered in
// this thread's message loop, where the screen reader's events come too.
int answerWhileListening()
{
    MSG message;
    // The thread's message queue, before the reader posts to it.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    HANDLE const reader = CreateThread(
        nullptr, 0, readLines, reinterpret_cast<void*>(static_cast<UINT_PTR>(GetCurrentThreadId())),
        0, nullptr);
    if (reader == nullptr) {
        return 1;
    }
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message != kLineRead || message.hwnd != nullptr) {
            DispatchMessageW(&message);
            continue;
        }
        auto* const line = reinterpret_cast<std::string*>(message.lParam);
        if (line == nullptr) {
            break;
        }
        answer(*line);
        delete line;
    }
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    return 0;
}

} // namespace

int main()
{
    // Places and sizes as the window has them, not scaled for a program
    // that knows no dpi.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Until then the lines are read and answered here, one after the other:
    // a probe waiting in a message loop made the window's loop pieces end
    // late under Wine (windows.e2e.loop, by 10 to 120 ms in four runs of
    // nine), a probe blocked on its input does not.
    std::string line;
    while (readLine(line)) {
        answer(line);
        if (listening) {
            return answerWhileListening();
        }
    }
    return 0;
}
