// A class-library combo box as the items and edit text a history works on.
#pragma once

#include <string>

#include "foundation/settings.h"
#include "platform/vcl/stdctrls.h"

// Hands each ComboItems call straight to a real combo box, so code written against that interface
// can work on the control.
class ComboBoxItems : public ComboItems {
public:
    explicit ComboBoxItems(TComboBox* box = nullptr) : box_(box) {}
    void SetBox(TComboBox* box) { box_ = box; }
    int ItemCount() const override { return box_->ItemCount(); }
    std::string Item(int i) const override { return box_->Item(i); }
    void AddItem(const std::string& t) override { box_->AddItem(t); }
    void InsertItem(int i, const std::string& t) override { box_->InsertItem(i, t); }
    void DeleteItem(int i) override { box_->DeleteItem(i); }
    std::string Text() const override { return box_->Text(); }
    void SetText(const std::string& t) override { box_->SetText(t); }

private:
    // Not owned. With none given at construction, SetBox must come before the other calls, which
    // dereference it unchecked.
    TComboBox* box_;
};
