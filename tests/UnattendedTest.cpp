// The built installer in its unattended mode, started as a separate process.
#include "app/outcome/FailureLine.h"
#include "install/elevation/Switches.h"
#include "install/holders/cHandle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const std::wstring kInstaller = test::FromUnixPath(VELK_INSTALLER);
const std::wstring kFaultyInstaller = test::FromUnixPath(VELK_FAULTY_INSTALLER);
const std::wstring kAppInput = test::FromUnixPath(VELK_APP_INPUT);
const std::wstring kDriverInput = test::FromUnixPath(VELK_DRIVER_INPUT);

class Unattended : public testing::Test
{
protected:
    // The installers that the tests start keep a folder's security as
    // Windows does (+security), so that their driver setup step runs.
    void SetUp() override
    {
        test::SetEnvironment("VELK_FAULT", "+security");
        test::RemoveInstallation();
    }
    void TearDown() override { test::SetEnvironment("VELK_FAULT", ""); }
};

TEST_F(Unattended, InstallsForAllUsersAsTheSwitchesAsk)
{
    // With the driver setup, the test build: under Wine, which keeps no
    // access list on a file, the product cannot make its driver folder
    // admin-only (Deployment shows that).
    const struct
    {
        const wchar_t* arguments;
        bool usbDriver;
        bool desktopIcon;
    } cases[] = {
        {L"-installglobal", false, false},
        {L"-installglobal -desktopicon", false, true},
        {L"-installglobal -usbdriver", true, false},
        {L"-installglobal -usbdriver -desktopicon", true, true},
        {L"-desktopicon -installglobal -usbdriver", true, true},
        {L"-usbdriver -desktopicon -installglobal", true, true},
        {L"/installglobal", false, false},
        {L"/installglobal /desktopicon", false, true},
        // Switches are case-insensitive, as Windows switches are.
        {L"/INSTALLGLOBAL /DESKTOPICON", false, true},
        {L"-InstallGlobal -UsbDriver", true, false},
        // An unknown argument is reported and does not hide the switches after it.
        {L"-installglobal -unknown -desktopicon", false, true},
        {L"-unknown /usbdriver -installglobal", true, false},
        // Far from every switch name: other installers' switches, as a
        // deployment tool may add them.
        {L"-installglobal /S /quiet /norestart", false, false},
    };
    const auto paths = test::InstallPaths(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(test::Narrow(c.arguments));
        test::RemoveInstallation();
        ASSERT_EQ(test::Run(c.usbDriver ? kFaultyInstaller : kInstaller, c.arguments), test::Exited(0));
        EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
        EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
        EXPECT_EQ(test::Exists(paths.desktopShortcut), c.desktopIcon);
        if (c.desktopIcon)
        {
            EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
        }
        if (c.usbDriver)
        {
            EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));
        }
        EXPECT_EQ(test::LeftOnDisk(true), (test::sLeftOnDisk{.programFolder = true,
                                                             .programFile = true,
                                                             .startMenuShortcut = true,
                                                             .desktopShortcut = c.desktopIcon,
                                                             .driverRuns = c.usbDriver ? 1 : 0}));
        EXPECT_FALSE(test::Exists(test::InstallPaths(false).programFolder));
    }
}

// Beside -installglobal, each argument that the installer ignores (what
// deployment tools add) is reported as one line on the standard error stream,
// in UTF-8 and escaped as the failure line is, and never in a message box:
// started as from a deployment tool, without a console and with or without
// standard handles, nobody would be there to close one, and the installation
// would wait for ever.
TEST_F(Unattended, IgnoredArgumentsAreReportedOnStandardErrorNeverInABox)
{
    const auto paths = test::InstallPaths(true);
    for (const bool withHandles : {false, true})
    {
        SCOPED_TRACE(withHandles ? "standard handles to files" : "no standard handles");
        test::RemoveInstallation();
        std::string output;
        std::string errors;
        ASSERT_EQ(test::Run(kInstaller,
                            L"-installglobal /S /quiet /norestart /passive /SUPPRESSMSGBOXES -desktopicon "
                            L"/l*v C:\\Users\\J\u00FCrgen\\setup.log \"\"",
                            {.detached = true,
                             .output = withHandles ? &output : nullptr,
                             .errors = withHandles ? &errors : nullptr}),
                  test::Exited(0));
        EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
        EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
        EXPECT_EQ(output, "");
        if (withHandles)
        {
            EXPECT_EQ(errors, "Ignored argument: /S\n"
                              "Ignored argument: /quiet\n"
                              "Ignored argument: /norestart\n"
                              "Ignored argument: /passive\n"
                              "Ignored argument: /SUPPRESSMSGBOXES\n"
                              "Ignored argument: /l*v\n"
                              "Ignored argument: C:\\\\Users\\\\J\xC3\xBCrgen\\\\setup.log\n"
                              "Ignored argument: \"\"\n");
        }
    }
}

TEST_F(Unattended, ReplacesAnEarlierInstallation)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, std::string(12000000, 'o'));
    test::WriteAll(paths.startMenuShortcut, "old");
    test::WriteAll(paths.desktopShortcut, "old");
    ASSERT_EQ(test::Run(kInstaller, L"-installglobal -desktopicon"), test::Exited(0));
    EXPECT_EQ(test::FileFacts(paths.programFile), test::FileFacts(kAppInput));
    EXPECT_EQ(test::ShortcutTarget(paths.startMenuShortcut), paths.programFile);
    EXPECT_EQ(test::ShortcutTarget(paths.desktopShortcut), paths.programFile);
}

// The one rule for a command line, row by row: without -installglobal any
// argument that is not one of the switches is refused (a switch name behind a
// prefix that only looks like ours, as a document, a web page or a tool that
// doubles the prefix writes it; a typo; other letters; another installer's
// switches). With -installglobal an argument is refused when it comes close
// to a switch name: its letters (lookalikes of other scripts read as the
// letters they look like, compatibility forms folded, in lower case, every
// other character left out) contain a name, or a run within two edits of one;
// other arguments are ignored.
TEST_F(Unattended, OneRuleReadsEveryCommandLine)
{
    const wchar_t* const kFullWidthInstallGlobal =
        L"\uFF0F\uFF49\uFF4E\uFF53\uFF54\uFF41\uFF4C\uFF4C\uFF47\uFF4C\uFF4F\uFF42\uFF41\uFF4C";
    const wchar_t* const kFullWidthDesktopIcon =
        L"/\uFF44\uFF45\uFF53\uFF4B\uFF54\uFF4F\uFF50\uFF49\uFF43\uFF4F\uFF4E";
    const std::wstring unpaired = std::wstring(L"\xD800") + kFullWidthDesktopIcon;
    const wchar_t* const kUnpairedFullWidthDesktopIcon = unpaired.c_str();
    // Five Cyrillic letters: ie, o, er, es, o.
    const wchar_t* const kCyrillicDesktopIcon = L"-d\u0435skt\u043E\u0440i\u0441\u043En";
    // Three Greek capitals: iota, nu, iota.
    const wchar_t* const kGreekInstallDriver = L"/\u0399\u039DSTALLDR\u0399VER";
    // Letters of scripts that no table written by hand held, read by
    // Unicode's confusables: Lisu capitals alone, Cherokee capitals and small
    // letters (each read as its capital is), Canadian syllabics and Coptic
    // beside ASCII letters that are no name by themselves, and Warang Citi
    // capitals beyond the 16-bit range.
    const wchar_t* const kLisuDesktopIcon =
        L"-\uA4D3\uA4F0\uA4E2\uA4D7\uA4D4\uA4F3\uA4D1\uA4F2\uA4DA\uA4F3\uA4E0";
    const wchar_t* const kCherokeeUsbDriver = L"-u\u13D5\u13CF\u13A0\u13A1\u13A5\u13D9\u13AC\u13A1";
    const wchar_t* const kSmallCherokeeUsbDriver = L"-u\uABA5\uAB9F\uAB70\uAB71\uAB75\uABA9\uAB7C\uAB71";
    const wchar_t* const kCanadianUsbDriver = L"/\u144Cs\u1472\u146F\u1587i\u142Fe\u1587";
    const wchar_t* const kCopticDesktopIcon = L"-des\u2C94\u2CA6\u2C9E\u2CA2\u2C92\u2CA4\u2C9E\u2C9A";
    const wchar_t* const kWarangCitiDesktopIcon =
        L"-d\U000118A6\U000118A1k\U000118BC\U000118A8p\U000118A3\U000118E9\U000118A8n";
    // Latin small capitals, read as their letters by their names.
    const wchar_t* const kSmallCapitalsDesktopIcon =
        L"-\u1D05\u1D07s\u1D0B\u1D1B\u1D0F\u1D18\u026A\u1D04\u1D0F\u0274";
    // Lisu letters far from every name: "/passive".
    const wchar_t* const kLisuPassive = L"/\uA4D1\uA4EE\uA4E2\uA4E2\uA4F2\uA4E6\uA4F0";
    const struct
    {
        std::vector<const wchar_t*> arguments;
        const wchar_t* refused; // null: none
        const char* read;       // the mode, and in the unattended one the options read
    } cases[] = {
        {{}, nullptr, "window"},
        {{L"-usbdriver", L"/DesktopIcon"}, nullptr, "window"},
        {{L"/installglobal /usbdriver /desktopicon"}, nullptr, "installglobal usbdriver desktopicon"},
        {{L"-installglobal", L"-unknown", L"-desktopicon"}, nullptr, "installglobal desktopicon"},
        {{L"/INSTALLDRIVER"}, nullptr, "installdriver"},
        // With both, -installglobal counts.
        {{L"-installdriver", L"-installglobal", L"-usbdriver"}, nullptr, "installglobal usbdriver"},
        // What deployment tools add, and names that come no closer than
        // three edits: ignored beside -installglobal.
        {{L"-installglobal", L"/S", L"/quiet", L"/norestart", L"/passive"}, nullptr, "installglobal"},
        {{L"-installglobal", L"/SUPPRESSMSGBOXES"}, nullptr, "installglobal"},
        {{L"-installglobal", L"/l*v", L"C:\\logs\\setup.log"}, nullptr, "installglobal"},
        {{L"-installglobal", L"/log=C:\\logs\\setup.log"}, nullptr, "installglobal"},
        {{L"-installglobal", L"/log=C:\\drivers\\usb.log"}, nullptr, "installglobal"},
        {{L"-installglobal", L""}, nullptr, "installglobal"},
        // Much shorter than a name: more than two letters from it.
        {{L"-installglobal", L"-desktop"}, nullptr, "installglobal"},
        // Lookalike prefixes, alone or beside real switches.
        {{L"\u2013installglobal"}, L"\u2013installglobal", "window"},   // en dash
        {{L"\u2014installglobal"}, L"\u2014installglobal", "window"},   // em dash
        {{L"\u2212installglobal"}, L"\u2212installglobal", "window"},   // minus sign
        {{L"\u2010installglobal"}, L"\u2010installglobal", "window"},   // hyphen
        {{L"\u2011installglobal"}, L"\u2011installglobal", "window"},   // non-breaking hyphen
        {{L"\u2012installglobal"}, L"\u2012installglobal", "window"},   // figure dash
        {{L"\u2015installglobal"}, L"\u2015installglobal", "window"},   // horizontal bar
        {{L"\uFE63installglobal"}, L"\uFE63installglobal", "window"},   // small hyphen-minus
        {{L"\uFF0DINSTALLGLOBAL"}, L"\uFF0DINSTALLGLOBAL", "window"},   // full-width hyphen-minus
        {{L"\uFF0Finstallglobal"}, L"\uFF0Finstallglobal", "window"},   // full-width solidus
        {{L"\u00ADinstallglobal"}, L"\u00ADinstallglobal", "window"},   // soft hyphen
        {{L"\u200B-installglobal"}, L"\u200B-installglobal", "window"}, // zero-width space
        {{L"\uFEFF-installglobal"}, L"\uFEFF-installglobal", "window"}, // byte-order mark
        {{L"\u200F-installglobal"}, L"\u200F-installglobal", "window"}, // right-to-left mark
        {{L"\u00A0-installglobal"}, L"\u00A0-installglobal", "window"}, // no-break space
        {{L"--installglobal"}, L"--installglobal", "window"},
        {{L"//installglobal"}, L"//installglobal", "window"},
        {{L"\u2013installdriver"}, L"\u2013installdriver", "window"},
        {{L"installglobal"}, L"installglobal", "window"},
        {{L"-install global"}, L"-install global", "window"},
        {{L"-installglobal\""}, L"-installglobal\"", "window"},
        {{L"/installglobal \u2013desktopicon"}, L"/installglobal \u2013desktopicon", "window"},
        {{L"\u2014installglobal /usbdriver"}, L"\u2014installglobal /usbdriver", "window"},
        {{L"-installglobal", L"\u2010usbdriver"}, L"\u2010usbdriver", "installglobal"},
        // Typos, other letters and other installers' switches, alone.
        {{L"-instalglobal"}, L"-instalglobal", "window"},
        {{L"/installgolbal"}, L"/installgolbal", "window"},
        {{L"-\u0456nstallglobal"}, L"-\u0456nstallglobal", "window"}, // a Cyrillic i
        {{kFullWidthInstallGlobal}, kFullWidthInstallGlobal, "window"},
        {{L"/\u0130NSTALLGLOBAL"}, L"/\u0130NSTALLGLOBAL", "window"}, // a dotted capital I
        {{L"/S"}, L"/S", "window"},
        {{L"/quiet"}, L"/quiet", "window"},
        {{L"/?"}, L"/?", "window"},
        {{L""}, L"", "window"},
        {{L"-desktopicon", L"/S"}, L"/S", "window"},
        {{L"-installdriver", L"/S"}, L"/S", "installdriver"},
        // Beside -installglobal: what comes close to a switch name.
        {{L"-installglobal", L"-usbdrivr"}, L"-usbdrivr", "installglobal"},
        {{L"/installglobal", L"/deskopicon"}, L"/deskopicon", "installglobal"},
        {{L"-installglobal", L"-\u0456nstallglobal"}, L"-\u0456nstallglobal", "installglobal"},
        {{L"-installglobal", kFullWidthDesktopIcon}, kFullWidthDesktopIcon, "installglobal"},
        {{L"-installglobal", kUnpairedFullWidthDesktopIcon}, kUnpairedFullWidthDesktopIcon, "installglobal"},
        {{L"-installglobal", L"-usbdriver=1"}, L"-usbdriver=1", "installglobal"},
        {{L"-installglobal", L"--desktopicon"}, L"--desktopicon", "installglobal"},
        {{L"-installglobal", L"please /usbdrivr"}, L"please /usbdrivr", "installglobal"},
        {{L"-installglobal", L"-usbdrvr"}, L"-usbdrvr", "installglobal"},   // two left out
        {{L"-installglobal", L"-usbdirvr"}, L"-usbdirvr", "installglobal"}, // two swapped, one left out
        {{L"-installglobal", L"-usbdriver:yes"}, L"-usbdriver:yes", "installglobal"}, // a name, then more
        {{L"-installglobal", L"-createdesktopicon"}, L"-createdesktopicon", "installglobal"}, // more, a name
        {{L"-installglobal", L"-with-desktop-icon"}, L"-with-desktop-icon", "installglobal"},
        {{L"-installglobal", L"-createdesktopicn"}, L"-createdesktopicn", "installglobal"},
        {{L"-installglobal", L"/TASKS=desktopicon"}, L"/TASKS=desktopicon", "installglobal"},
        {{L"-installglobal", L"/COMPONENTS=usbdriver,desktopicon"},
         L"/COMPONENTS=usbdriver,desktopicon",
         "installglobal"},
        {{L"-installglobal", kCyrillicDesktopIcon}, kCyrillicDesktopIcon, "installglobal"},
        {{L"-installglobal", kGreekInstallDriver}, kGreekInstallDriver, "installglobal"},
        {{L"-installglobal", kLisuDesktopIcon}, kLisuDesktopIcon, "installglobal"},
        {{L"-installglobal", kCherokeeUsbDriver}, kCherokeeUsbDriver, "installglobal"},
        {{L"-installglobal", kSmallCherokeeUsbDriver}, kSmallCherokeeUsbDriver, "installglobal"},
        {{L"-installglobal", kCanadianUsbDriver}, kCanadianUsbDriver, "installglobal"},
        {{L"-installglobal", kCopticDesktopIcon}, kCopticDesktopIcon, "installglobal"},
        {{L"-installglobal", kWarangCitiDesktopIcon}, kWarangCitiDesktopIcon, "installglobal"},
        {{L"-installglobal", kSmallCapitalsDesktopIcon}, kSmallCapitalsDesktopIcon, "installglobal"},
        {{L"-installglobal", kLisuPassive}, nullptr, "installglobal"},
        // File names that hold a name, or nearly ("sdriver"): refused too.
        {{L"-installglobal", L"/log=usbdriver.log"}, L"/log=usbdriver.log", "installglobal"},
        {{L"-installglobal", L"/log=C:\\logs\\driver.log"}, L"/log=C:\\logs\\driver.log", "installglobal"},
    };
    for (const auto& c : cases)
    {
        std::vector<wxString> arguments;
        std::wstring trace;
        for (const wchar_t* argument : c.arguments)
        {
            arguments.push_back(argument);
            trace += std::wstring(L"[") + argument + L"]";
        }
        SCOPED_TRACE(test::Narrow(trace));
        const switches::sCommandLine line = switches::Read(arguments);
        EXPECT_EQ(line.refused ? test::Narrow(line.refused->ToStdWstring()) : "<none>",
                  c.refused != nullptr ? test::Narrow(c.refused) : "<none>");
        std::string read = line.mode == switches::eMode::kInstallGlobal   ? "installglobal"
                           : line.mode == switches::eMode::kInstallDriver ? "installdriver"
                                                                          : "window";
        EXPECT_EQ(line.choices.allUsers, line.mode == switches::eMode::kInstallGlobal);
        if (line.choices.usbDriver)
            read += " usbdriver";
        if (line.choices.desktopIcon)
            read += " desktopicon";
        EXPECT_EQ(read, c.read);
    }
}

// A command line that the rule refuses, as the installer gets it from the
// system (quoted as a deployment tool quotes it): exit code 1 and one line
// that names the argument in UTF-8, no window (nobody would be there to
// close it) and nothing installed.
TEST_F(Unattended, ACommandLineNotQuiteOursIsRefusedWithoutAWindow)
{
    const struct
    {
        const wchar_t* arguments;
        std::string shown; // the argument in the line
    } cases[] = {
        {L"\u2013installglobal", test::Narrow(L"\u2013installglobal")},
        {L"-instalglobal -desktopicon", "-instalglobal"},
        {L"/S", "/S"},
        {L"\"/installglobal \u2013desktopicon\"", test::Narrow(L"/installglobal \u2013desktopicon")},
        {L"\"-installglobal\"\"", "-installglobal\\\""}, // quoting gone wrong
        {L"-installglobal -usbdrivr", "-usbdrivr"},
        {L"-installglobal /\uFF44\uFF45\uFF53\uFF4B\uFF54\uFF4F\uFF50\uFF49\uFF43\uFF4F\uFF4E",
         test::Narrow(L"/\uFF44\uFF45\uFF53\uFF4B\uFF54\uFF4F\uFF50\uFF49\uFF43\uFF4F\uFF4E")},
        {L"-installglobal -d\u0435skt\u043E\u0440i\u0441\u043En -usbdriver",
         test::Narrow(L"-d\u0435skt\u043E\u0440i\u0441\u043En")},
        // Lisu capitals, which no table written by hand held.
        {L"-installglobal -\uA4D3\uA4F0\uA4E2\uA4D7\uA4D4\uA4F3\uA4D1\uA4F2\uA4DA\uA4F3\uA4E0",
         test::Narrow(L"-\uA4D3\uA4F0\uA4E2\uA4D7\uA4D4\uA4F3\uA4D1\uA4F2\uA4DA\uA4F3\uA4E0")},
        // What would hide the argument, or write over the line.
        {L"\"\"", "\"\""},
        {L"\xD800", "\\uD800"},
        {L"-installglobal \"-usbdriver\u202E\u200B\"", "-usbdriver\\u202E\\u200B"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(test::Narrow(c.arguments));
        test::RemoveInstallation();
        std::string output;
        EXPECT_EQ(
            test::Run(kInstaller, c.arguments, {.timeoutMs = 20000, .detached = true, .output = &output}),
            test::Exited(1));
        EXPECT_EQ(output, "Invalid switch: " + c.shown + "\n");
        EXPECT_EQ(test::LeftOnDisk(true), test::sLeftOnDisk{});
    }
}

// The channel that an elevated copy reports on is the window's re-launch's
// own argument: taken beside -installglobal or -installdriver, which the
// re-launch passes with it, and refused anywhere else (where it would open a
// window, or come from somebody else), as is a second or a malformed one.
TEST_F(Unattended, TheReportChannelIsTakenOnlyBesideTheRelaunchsSwitch)
{
    const std::wstring channel = L"VELK-360-12345678-9ABC-DEF0-0123-456789ABCDEF";
    const std::wstring report = L"-report=" + channel;
    const struct
    {
        std::vector<std::wstring> arguments;
        std::wstring refused; // empty: none
        std::wstring taken;   // the channel read, or empty
    } cases[] = {
        {{L"-installglobal", report}, L"", channel},
        {{report, L"-installglobal", L"-desktopicon"}, L"", channel},
        {{L"-installdriver", report}, L"", channel},
        {{report}, report, L""},
        {{L"-usbdriver", report}, report, L""},
        {{L"-desktopicon", report}, report, L""},
        {{L"-installglobal", report, report}, report, channel},
        {{L"-installglobal", L"-report=VELK-360-nobody"}, L"-report=VELK-360-nobody", L""},
        {{L"-installglobal", L"-report="}, L"-report=", L""},
    };
    for (const auto& c : cases)
    {
        std::vector<wxString> arguments(c.arguments.begin(), c.arguments.end());
        std::wstring trace;
        for (const std::wstring& argument : c.arguments)
            trace += L"[" + argument + L"]";
        SCOPED_TRACE(test::Narrow(trace));
        const switches::sCommandLine line = switches::Read(arguments);
        EXPECT_EQ(line.refused ? line.refused->ToStdWstring() : L"", c.refused);
        EXPECT_EQ(line.reportChannel.value_or(L""), c.taken);
    }
    // As the installer gets it: refused without a window, which would wait
    // for somebody who is not there.
    test::RemoveInstallation();
    std::string output;
    EXPECT_EQ(test::Run(kInstaller, report, {.timeoutMs = 20000, .detached = true, .output = &output}),
              test::Exited(1));
    EXPECT_EQ(output, "Invalid switch: " + test::Narrow(report) + "\n");
}

// A channel whose maker never takes the record (a pipe of the right form
// that a program of the user's made and named on the command line) holds no
// deployment up: the copy gives up on its record after a few seconds, and
// its exit code still says how it went.
TEST_F(Unattended, AChannelThatNeverTakesTheRecordHoldsNothingUp)
{
    const struct
    {
        const char* name;
        std::string fault;
        DWORD exitCode;
    } cases[] = {
        {"a success", "", 0},
        {"a failure", "CoCreateInstance", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::RemoveInstallation();
        const std::wstring name = L"VELK-360-0F0F0F0F-1111-2222-3333-444444444444";
        // Takes nothing: no room in it, and nobody reads.
        const cHandle pipe(CreateNamedPipeW((L"\\\\.\\pipe\\" + name).c_str(), PIPE_ACCESS_INBOUND,
                                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 0, 0,
                                            nullptr));
        ASSERT_TRUE(pipe.IsValid());
        EXPECT_EQ(test::Run(kFaultyInstaller, L"-installglobal -report=" + name,
                            {.fault = c.fault, .timeoutMs = 30000, .detached = true}),
                  test::Exited(c.exitCode));
    }
}

// Started from a user's downloads folder, with variables of the user's own
// set (in its environment and in the user's registry): the driver setup
// program runs in its own folder in the system's temporary folder, with a
// temporary folder of its own there and the machine's variables alone. For
// all users, and alone (-installdriver, the elevated copy of an installation
// for the current user).
TEST_F(Unattended, DriverSetupRunsInTheSystemsTemporaryFolderWhateverTheUserSet)
{
    const std::wstring downloads = test::KnownFolder(FOLDERID_Profile) + L"\\velk-downloads";
    CreateDirectoryW(downloads.c_str(), nullptr);
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    for (const wchar_t* arguments :
         {L"-installglobal -usbdriver", L"-installdriver", L"/INSTALLDRIVER -desktopicon"})
    {
        SCOPED_TRACE(test::Narrow(arguments));
        test::RemoveInstallation();
        std::string output;
        std::string errors;
        std::vector<std::wstring> found;
        test::sExit exit;
        {
            const test::cUsersVariables users(downloads);
            ASSERT_TRUE(SetCurrentDirectoryW(downloads.c_str()));
            // With standard output and error open, as a deployment tool
            // starts it.
            exit = test::Run(kFaultyInstaller, arguments, {.output = &output, .errors = &errors});
            SetCurrentDirectoryW(previous);
            found = users.FoundIn(test::LastDriverEnvironment());
        }
        EXPECT_EQ(exit, test::Exited(0));
        EXPECT_EQ(output, "");
        EXPECT_EQ(found, std::vector<std::wstring>{}) << "the user's variables reached the driver setup";
        EXPECT_EQ(test::Surroundings(test::LastDriverRun()),
                  "its folder in the system's temporary folder, working folder its folder, "
                  "TEMP its Temp, TMP its Temp");
        EXPECT_EQ(test::Narrow(test::LastDriverRun().handles), "") << "the deployment's streams reached it";
        EXPECT_EQ(test::FileFacts(test::DriverThatRan()), test::FileFacts(kDriverInput));
        const bool program = std::wstring(arguments).find(L"installglobal") != std::wstring::npos;
        EXPECT_EQ(test::LeftOnDisk(true), (test::sLeftOnDisk{.programFolder = program,
                                                             .programFile = program,
                                                             .startMenuShortcut = program,
                                                             .driverRuns = 1}));
        EXPECT_EQ(test::LeftOnDisk(false).programFolder, false);
    }
    test::RemoveTree(downloads);
}

// Every failure of an installation step ends the unattended mode with exit
// code 1 and its failure text as one line on the standard output stream,
// also a failure that is no failure text.
TEST_F(Unattended, EachFailureExitsWithOneAndItsText)
{
    const auto paths = test::InstallPaths(true);
    // The driver setup step alone tells by its exit code which failure it was.
    // Standard error carries the cause (its start here); a failure that is
    // none of the installation's has none.
    const struct
    {
        const char* fault;
        const wchar_t* arguments;
        const char* output;
        const char* errors;
        DWORD exitCode = 1;
    } cases[] = {
        {"GetKnownFolderPath@1", L"-installglobal", "Unable to create target folder\n",
         "cause: find \"known folder ProgramFiles\": HRESULT 0x80004005"},
        {"GetKnownFolderPath@3", L"-installglobal -desktopicon", "Unable to create target folder\n",
         "cause: find \"known folder PublicDesktop\": HRESULT 0x80004005"},
        {"WriteFile@1:short", L"-installglobal", "Unable to write to target folder\n",
         "cause: write \"C:\\\\Program Files\\\\VELK-360\\\\VELK-360.exe\": Win32 error 39"},
        {"Rename", L"-installglobal", "Unable to write to target folder\n",
         "cause: rename \"C:\\\\Program Files\\\\VELK-360\\\\VELK-360.exe\": NTSTATUS 0xC000007F (Win32 "
         "error 112)"},
        {"CoCreateInstance", L"-installglobal", "Unable to create link\n", "cause: make shortcut \"C:\\\\"},
        {"QueryInterface@2", L"-installglobal -desktopicon", "Unable to create link\n",
         "cause: make shortcut \"C:\\\\users\\\\Public\\\\Desktop\\\\VELK-360.lnk\": HRESULT 0x80004002"},
        {"Save@1", L"-installglobal", "Unable to create link\n", "cause: make shortcut"},
        {"GetWindowsDirectory", L"-installglobal -usbdriver", "Unable to access temp directory\n",
         "cause: find \"the Windows folder\": Win32 error 3"},
        {"GetWindowsDirectory:long", L"-installglobal -usbdriver", "Unable to access temp directory\n",
         "cause: find \"the Windows folder\": Win32 error 122"},
        {"WriteFile@3", L"-installglobal -usbdriver", "Unable to write to temp directory\n",
         "cause: write \"C:\\\\windows\\\\temp\\\\VELK-360-"},
        {"GetWindowsDirectory", L"-installdriver", "Unable to access temp directory\n",
         "cause: find \"the Windows folder\"", 2},
        // Only the driver setup's environment cannot be built (the Windows
        // folder read a third time, after the clean-up and the folder): the
        // program is not started with the installer's own environment, or
        // any other.
        {"GetWindowsDirectory@3", L"-installdriver", "Unable to access temp directory\n",
         "cause: find \"the Windows folder\"", 2},
        {"CreateDirectory", L"-installdriver", "Unable to write to temp directory\n",
         "cause: make \"C:\\\\windows\\\\temp\\\\VELK-360-", 3},
        {"GetSecurityInfo:user-owner", L"-installdriver", "Unable to write to temp directory\n",
         "cause: check \"C:\\\\windows\\\\temp\\\\VELK-360-", 3},
        {"WriteFile@1:other", L"-installdriver", "Installation data is damaged\n",
         "cause: check \"C:\\\\windows\\\\temp\\\\VELK-360-", 4},
        {"WriteFile@1:bad_alloc", L"-installdriver", "Installation failed unexpectedly\n", "", 1},
        {"WriteFile@1:bad_alloc", L"-installglobal", "Installation failed unexpectedly\n", ""},
        {"WriteFile@1:int", L"-installglobal", "Installation failed unexpectedly\n", ""},
        {"WriteFile@1:empty", L"-installglobal", "Installation failed unexpectedly\n", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fault << " " << test::Narrow(c.arguments));
        test::RemoveInstallation();
        std::string output;
        std::string errors;
        EXPECT_EQ(test::Run(kFaultyInstaller, c.arguments,
                            {.fault = c.fault, .detached = true, .output = &output, .errors = &errors}),
                  test::Exited(c.exitCode));
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(errors.rfind(c.errors, 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), *c.errors != '\0' ? 1 : 0) << errors;
        EXPECT_EQ(test::DriverRuns(), 0);
    }
    // Without a fault the same build installs.
    test::RemoveInstallation();
    EXPECT_EQ(test::Run(kFaultyInstaller, L"-installglobal"), test::Exited(0));
    EXPECT_TRUE(test::Exists(paths.programFile));
}

// A real cause: the program file held open by the running application.
TEST_F(Unattended, ARunningApplicationFailsTheInstallation)
{
    const auto paths = test::InstallPaths(true);
    ASSERT_TRUE(CreateDirectoryW(paths.programFolder.c_str(), nullptr));
    test::WriteAll(paths.programFile, "running");
    cHandle running(
        CreateFileW(paths.programFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running.IsValid());
    std::string output;
    std::string errors;
    EXPECT_EQ(test::Run(kInstaller, L"-installglobal -desktopicon",
                        {.detached = true, .output = &output, .errors = &errors}),
              test::Exited(1));
    running.Close();
    EXPECT_EQ(output, "Unable to write to target folder\n");
    // Windows and Wine both refuse a rename over a file that is open as
    // access denied; the file is held, and the line says so.
    EXPECT_EQ(errors.rfind("cause: rename \"C:\\\\Program Files\\\\VELK-360\\\\VELK-360.exe\": "
                           "NTSTATUS 0xC0000022 (Win32 error 5): ",
                           0),
              0u)
        << errors;
    EXPECT_NE(errors.find("; in use by another program\n"), std::string::npos) << errors;
    EXPECT_EQ(test::FileFacts(paths.programFile), test::ContentFacts("running"));
    EXPECT_FALSE(test::Exists(paths.startMenuShortcut));
}
} // namespace
