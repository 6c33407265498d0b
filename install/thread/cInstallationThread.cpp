// The installation thread and the elevation by re-launch.
#include "cInstallationThread.h"

#include "install/elevation/ElevatedCopy.h"
#include "install/failure/FailureTexts.h"
#include "install/holders/cOwned.h"
#include "install/plan/Installation.h"

#include <objbase.h>

#include <mutex>

namespace
{
// COM for this thread, undone when the thread leaves the in-process path:
// what is held is the result of an initialisation that succeeded, which
// obliges one CoUninitialize.
struct sComApartmentTraits
{
    using tValue = HRESULT;
    static constexpr HRESULT kEmpty = E_FAIL;
    static bool IsHeld(HRESULT initialized) { return SUCCEEDED(initialized); }
    static bool Free(HRESULT)
    {
        ::CoUninitialize();
        return true;
    }
};
using cComApartment = cOwned<sComApartmentTraits>;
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

cInstallationThread::cInstallationThread(wxWindow* window, const sChoices& choices)
    : wxThread(wxTHREAD_DETACHED), m_window(std::make_shared<cWindowLink>(window)),
      m_owner(static_cast<HWND>(window->GetHandle())), m_choices(choices)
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
        if (m_choices.allUsers)
            InstallElevated();
        else
            InstallInProcess();
    }
    catch (...)
    {
        // A failure, or anything else: the installation has failed, never
        // succeeded.
        g_installationFailure = failure::CurrentFailure();
        g_installationError = failure::TextOf(g_installationFailure->Id());
    }
    PostDone();
    return nullptr;
}

void cInstallationThread::InstallElevated()
{
    InstallInElevatedCopy(m_choices, m_owner);
}

void cInstallationThread::InstallInProcess()
{
    const cComApartment apartment(::CoInitialize(nullptr));
    // For the current user: the scope of every choice that comes here.
    PerformInstallation(m_choices, m_owner);
}

void cInstallationThread::PostDone()
{
    m_window->Queue(new wxThreadEvent(EVT_INSTALLATION_DONE, wxID_ANY));
}
