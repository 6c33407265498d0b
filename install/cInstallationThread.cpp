// The installation thread and the elevation by re-launch.
#include "cInstallationThread.h"

#include "app/FailureLine.h"

#include "Installation.h"
#include "SystemCalls.h"
#include "cHandle.h"

#include <mutex>

namespace
{
const char* const kProcessNotFound = "Unable to find installation process";
const char* const kElevationFailed = "Unable to switch to admin rights";
const char* const kProcessFailed = "Installation process failed";

const DWORD kModulePathLength = 1024;

// COM for this thread, undone when the thread leaves the in-process path.
class cComApartment
{
public:
    cComApartment() : m_initialized(SUCCEEDED(::CoInitialize(nullptr))) {}
    ~cComApartment()
    {
        if (m_initialized)
            ::CoUninitialize();
    }
    cComApartment(const cComApartment&) = delete;
    cComApartment& operator=(const cComApartment&) = delete;

private:
    bool m_initialized;
};
} // namespace

// Shared by the worker and the window's destroy handler. The worker queues its
// event while holding the lock; the window, when destroyed, clears the pointer
// under the same lock. A window destroyed while the worker still waits is thus
// never reached, and one destroyed after the event was queued takes the
// pending event with it.
class cInstallationThread::cWindowLink
{
public:
    explicit cWindowLink(wxWindow* window) : m_window(window) {}

    void Detach(wxWindow* window)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_window == window)
            m_window = nullptr;
    }

    void Queue(wxEvent* event)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_window != nullptr)
            wxQueueEvent(m_window, event);
        else
            delete event;
    }

private:
    std::mutex m_lock;
    wxWindow* m_window;
};

cInstallationThread::cInstallationThread(wxWindow* window, bool allUsers, bool usbDriver, bool desktopIcon)
    : wxThread(wxTHREAD_DETACHED), m_window(std::make_shared<cWindowLink>(window)), m_allUsers(allUsers),
      m_usbDriver(usbDriver), m_desktopIcon(desktopIcon)
{
    std::shared_ptr<cWindowLink> link = m_window;
    window->Bind(wxEVT_DESTROY,
                 [link, window](wxWindowDestroyEvent& event)
                 {
                     if (event.GetEventObject() == window)
                         link->Detach(window);
                     event.Skip();
                 });
}

wxThread::ExitCode cInstallationThread::Entry()
{
    try
    {
        if (m_allUsers)
            InstallElevated();
        else
            InstallInProcess();
    }
    catch (...)
    {
        // A failure text, or anything else: the installation has failed,
        // never succeeded.
        g_installationError = CurrentFailureText();
    }
    PostDone();
    return nullptr;
}

void cInstallationThread::InstallElevated()
{
    wchar_t ownPath[kModulePathLength];
    const DWORD length = sys::GetModuleFileNameW(ownPath, kModulePathLength);
    // A filled buffer means the path was cut: starting it would start something else.
    if (length == 0 || length >= kModulePathLength)
        throw kProcessNotFound;

    std::wstring parameters = L"-installglobal";
    if (m_usbDriver)
        parameters += L" -usbdriver";
    if (m_desktopIcon)
        parameters += L" -desktopicon";

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box when the shell cannot start the copy: the window would sit
    // in "Installing..." behind it. The consent prompt is no error box and
    // still appears.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = ownPath;
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOW;
    if (!sys::ShellExecuteExW(&info) || info.hProcess == nullptr)
        throw kElevationFailed;

    const cHandle process(info.hProcess);
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (!sys::GetExitCodeProcess(process.Get(), &exitCode))
        throw kElevationFailed;
    if (exitCode != 0)
        throw kProcessFailed;
}

void cInstallationThread::InstallInProcess()
{
    const cComApartment apartment;
    PerformInstallation(false, m_usbDriver, m_desktopIcon);
}

void cInstallationThread::PostDone()
{
    m_window->Queue(new wxThreadEvent(EVT_INSTALLATION_DONE, wxID_ANY));
}
