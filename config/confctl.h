// The building blocks of the options pages: controls placed on a page with their form names, and
// the settings-file reads and writes every page makes (a key removed by writing it without a
// value, switches written as "1" or "0").
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

// ---- controls: each is owned by `owner`, sits on `parent` and carries its form name ----

TLabel* PlaceLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                   int left, int top, int width);
TCheckBox* PlaceCheck(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                      int left, int top, int width);
TRadioButton* PlaceRadio(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                         int left, int top, int width);
TEdit* PlaceEdit(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                 int maxLength = 0);
TButton* PlaceButton(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                     int left, int top, int width, int height = 23);
TComboBox* PlaceList(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width);
TGroupBox* PlaceGroup(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                      int left, int top, int width, int height);

// ---- the settings file ----

// A key's text, at most `room` characters; `file` nullptr = the main settings file.
std::string ReadKeyText(const char* section, const char* key, const char* defaultValue, int room = 259,
                        const char* file = nullptr);
// A key as a whole number; a text that is not wholly a number gives 0 (the profile reader's rule).
std::int32_t ReadKeyNumber(const char* section, const char* key, std::int32_t defaultValue,
                           const char* file = nullptr);
// Whether a text is a whole decimal number (an optional sign, then digits only), and its value.
bool ParseWholeNumber(const std::string& text, std::int64_t& value);
bool WriteKeyText(const char* section, const char* key, const std::string& text, const char* file = nullptr);
bool WriteKeyNumber(const char* section, const char* key, std::int64_t value, const char* file = nullptr);
bool WriteKeySwitch(const char* section, const char* key, bool on, const char* file = nullptr);
bool DeleteKey(const char* section, const char* key, const char* file = nullptr);
