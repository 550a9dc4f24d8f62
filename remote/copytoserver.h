// The box that asks where a remote copy goes: the target folder (and name mask) and the stored
// session of the server it goes to, chosen from the list of stored sessions.
#pragma once

#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TButtonEditBox : public tTovinForm {
public:
    explicit TButtonEditBox(TComponent* owner);
    const char* WindowClassName() const override { return "TButtonEditBox"; }
    TLabel* InfoText;
    TEdit* Input1;
    TButton* Button3;
    TLabel* SessionName;
    TButton* Button1;
    TButton* Button2;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;

    // Picks the target server from the stored sessions; its folder becomes the target.
    void Button3Click(TObject* sender);
};

// 1 OK, 2 Cancel; the session name and the target come back either way.
int ShowCopyToServerDialog(HWND owner, const std::string& prompt, const std::string& caption, std::string& sessionName,
                           std::string& target);
