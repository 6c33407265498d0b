// The application: chooses between the unattended modes (-installglobal, and
// -installdriver, the driver setup step alone) and the installer window.
#pragma once

#include <wx/app.h>

class cApp : public wxApp
{
public:
    cApp();
    bool OnInit() override;
};

wxDECLARE_APP(cApp);
