/*
 * Creates the controls of the options pages and reads and writes single keys of a settings file.
 * The Place functions go through one template that constructs, names, parents and positions a
 * control, then add what their kind needs, such as a caption or a length limit. The key functions
 * fall back to the main settings file when no file is given, and the number and switch writers
 * turn their value into text and pass it to the text writer.
 */
#include "config/confctl.h"

#include <cstring>

#include "foundation/settings.h"
#include "platform/win16/profile.h"

namespace {

// The control belongs to `owner`, so the returned pointer is for access only and callers must not
// delete it.
template <class Control>
Control* Place(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
               int height)
{
    auto* control = new Control(owner);
    control->Name = name;
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

const char* FileOrMain(const char* file)
{
    return file != nullptr ? file : SettingsFilePath;
}

}  // namespace

TLabel* PlaceLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
                   int top, int width)
{
    TLabel* label = Place<TLabel>(owner, parent, name, left, top, width, 16);
    label->SetCaption(caption);
    return label;
}

TCheckBox* PlaceCheck(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
                      int top, int width)
{
    TCheckBox* box = Place<TCheckBox>(owner, parent, name, left, top, width, 17);
    box->SetCaption(caption);
    return box;
}

TRadioButton* PlaceRadio(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                         int left, int top, int width)
{
    TRadioButton* radio = Place<TRadioButton>(owner, parent, name, left, top, width, 17);
    radio->SetCaption(caption);
    return radio;
}

TEdit* PlaceEdit(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                 int maxLength)
{
    TEdit* edit = Place<TEdit>(owner, parent, name, left, top, width, 21);
    // Zero, the default in the header, leaves the edit's own limit alone.
    if (maxLength > 0)
        edit->SetMaxLength(maxLength);
    return edit;
}

TButton* PlaceButton(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
                     int top, int width, int height)
{
    TButton* button = Place<TButton>(owner, parent, name, left, top, width, height);
    button->SetCaption(caption);
    return button;
}

TComboBox* PlaceList(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width)
{
    TComboBox* combo = Place<TComboBox>(owner, parent, name, left, top, width, 21);
    // The user can only pick an entry, not type one. A page that wants typing changes the style
    // afterwards, as the symbol size list does.
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    return combo;
}

TGroupBox* PlaceGroup(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
                      int top, int width, int height)
{
    TGroupBox* group = Place<TGroupBox>(owner, parent, name, left, top, width, height);
    group->SetCaption(caption);
    return group;
}

std::string ReadKeyText(const char* section, const char* key, const char* defaultValue, int room,
                        const char* file)
{
    // The profile call counts the closing zero in its size, so the buffer is one longer than
    // `room`: 31 characters need 32 bytes. Afterwards the string is cut at that zero.
    std::string buffer(static_cast<size_t>(room) + 1, '\0');
    GetPrivateProfileString(section, key, defaultValue, buffer.data(), room + 1, FileOrMain(file));
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::int32_t ReadKeyNumber(const char* section, const char* key, std::int32_t defaultValue, const char* file)
{
    return ReadIniLong(section, key, defaultValue, FileOrMain(file));
}

bool ParseWholeNumber(const std::string& text, std::int64_t& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Rejects an empty text and a lone sign. With at most 18 digits the value stays below 10^18,
    // so the multiplication below cannot overflow 64 bits.
    if (i == text.size() || text.size() - i > 18)
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        // Blanks, decimal points and trailing letters fail too, and `value` is then left as it
        // was.
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool WriteKeyText(const char* section, const char* key, const std::string& text, const char* file)
{
    return WritePrivateProfileString(section, key, text.c_str(), FileOrMain(file)) != 0;
}

bool WriteKeyNumber(const char* section, const char* key, std::int64_t value, const char* file)
{
    return WriteKeyText(section, key, std::to_string(value), file);
}

bool WriteKeySwitch(const char* section, const char* key, bool on, const char* file)
{
    return WriteKeyText(section, key, on ? "1" : "0", file);
}

bool DeleteKey(const char* section, const char* key, const char* file)
{
    // A null value removes the key itself; an empty string would keep the key with nothing after
    // it.
    return WritePrivateProfileString(section, key, nullptr, FileOrMain(file)) != 0;
}
