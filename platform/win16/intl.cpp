/*
 * Translates the locale that the environment names into WIN.INI [intl] keys and values. One locale
 * object is opened for each call, and the helpers append their key and value pairs to a shared
 * list while only reading that object. Each locale category is judged on its own, so a German
 * LC_TIME beside a C LC_NUMERIC gives German dates with US numbers. Date and time formats first
 * have their shorthand expanded, then are split into fields, separator and Windows picture, from
 * which the single settings are derived.
 */
#include "platform/win16/intl.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

// ---- constants -----------------------------------------------------------------------------

namespace {

// The [intl] values of a US Windows 3.1, for categories in the C locale.
constexpr const char* kUsLanguage = "enu";
// Also the fallback for a locale whose address data names no country, not just for the C locale.
constexpr const char* kUsCountry = "United States";

// Windows' three-letter language names, by language and (where it matters) territory.
struct LanguageName {
    const char* language;
    const char* territory;  // "" = any territory
    const char* abbreviation;
};
// The first match wins, so the rows with a territory must stand before the row of the same
// language with "". With "de" first, "de_CH" would give "deu" and never reach "des".
constexpr LanguageName kLanguageNames[] = {
    {"de", "CH", "des"}, {"de", "AT", "dea"}, {"de", "", "deu"},   {"en", "GB", "eng"},
    {"en", "AU", "ena"}, {"en", "CA", "enc"}, {"en", "NZ", "enz"}, {"en", "IE", "eni"},
    {"en", "", "enu"},   {"fr", "BE", "frb"}, {"fr", "CA", "frc"}, {"fr", "CH", "frs"},
    {"fr", "", "fra"},   {"es", "MX", "esm"}, {"es", "ES", "esp"}, {"es", "", "esn"},
    {"it", "CH", "its"}, {"it", "", "ita"},   {"nl", "BE", "nlb"}, {"nl", "", "nld"},
    {"pt", "BR", "ptb"}, {"pt", "", "ptg"},   {"zh", "TW", "cht"}, {"zh", "", "chs"},
    {"ca", "", "cat"},   {"cs", "", "csy"},   {"da", "", "dan"},   {"el", "", "ell"},
    {"fi", "", "fin"},   {"hu", "", "hun"},   {"is", "", "isl"},   {"ja", "", "jpn"},
    {"ko", "", "kor"},   {"nb", "", "nor"},   {"no", "", "nor"},   {"nn", "", "non"},
    {"pl", "", "plk"},   {"ru", "", "rus"},   {"sk", "", "sky"},   {"sv", "", "sve"},
    {"tr", "", "trk"},
};

// ---- helpers -------------------------------------------------------------------------------

using Settings = std::vector<std::pair<std::string, std::string>>;

// The current locale environment as a locale object, freed on scope exit.
class LocaleHandle {
public:
    // The empty name makes newlocale read LC_ALL, LC_* and LANG. This leaves the process's own
    // locale as it is, so no setlocale call is needed first.
    LocaleHandle() : loc_(newlocale(LC_ALL_MASK, "", nullptr))
    {
        // newlocale fails when the environment names a locale that is not installed. The C locale
        // then stands in, and IsPlain turns every category into US values.
        if (loc_ == nullptr)
            loc_ = newlocale(LC_ALL_MASK, "C", nullptr);
    }
    ~LocaleHandle()
    {
        if (loc_ != nullptr)
            freelocale(loc_);
    }
    // A copy would hold the same locale_t, and both destructors would free it.
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;

    // Returns a copy, because the text nl_langinfo_l points to belongs to the locale object and
    // may not be used after freelocale.
    std::string Text(nl_item item) const
    {
        const char* s = loc_ != nullptr ? nl_langinfo_l(item, loc_) : nullptr;
        return s != nullptr ? s : "";
    }
    // A numeric item (glibc gives it as the first byte of the text); CHAR_MAX = not set.
    int Number(nl_item item) const
    {
        const char* s = loc_ != nullptr ? nl_langinfo_l(item, loc_) : nullptr;
        return s != nullptr ? static_cast<unsigned char>(s[0]) : CHAR_MAX;
    }
    std::string Name(int category) const { return Text(_NL_LOCALE_NAME(category)); }
    // True for "C", "POSIX" and variants such as "C.UTF-8". An empty name counts too: Text gives
    // "" when no locale could be opened, so callers then fall back to the US values.
    bool IsPlain(int category) const
    {
        const std::string name = Name(category);
        return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
    }

private:
    locale_t loc_;
};

// The parts of a date or time format that [intl] describes: the fields in order, the text
// between the first two, and the Windows picture of the whole ("dd.MM.yyyy").
struct FormatParts {
    std::string fields;     // one letter per field: d, M, y (date); h, H, m, s, t (time)
    std::string separator;  // the text between the first two fields
    std::string picture;
};

// Expands the glibc shorthand conversions into their parts.
std::string ExpandShorthand(std::string_view format)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[++i];
        if (c == 'D')
            out += "%m/%d/%y";
        else if (c == 'F')
            out += "%Y-%m-%d";
        else if (c == 'T')
            out += "%H:%M:%S";
        else if (c == 'R')
            out += "%H:%M";
        else if (c == 'r')
            out += "%I:%M:%S %p";
        else {
            out += '%';
            out += c;
        }
    }
    return out;
}

// Literal text is gathered until the next known field and written in front of it. "%d.%m.%Y" gives
// the fields "dMy", the separator "." and the picture "dd.MM.yyyy". Text after the last field is
// dropped, as no field follows to write it.
FormatParts SplitFormat(std::string_view strftimeFormat)
{
    const std::string format = ExpandShorthand(strftimeFormat);
    FormatParts parts;
    std::string literal;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literal += format[i];
            continue;
        }
        // Skip the flags and the E / O modifiers of a conversion.
        while (i + 1 < format.size() && std::strchr("EO-_0^#", format[i + 1]) != nullptr)
            ++i;
        if (i + 1 >= format.size())
            break;
        const char c = format[++i];
        const char* picture = nullptr;
        char field = 0;
        switch (c) {
        case 'd': field = 'd'; picture = "dd"; break;
        case 'e': field = 'd'; picture = "d"; break;
        case 'm': field = 'M'; picture = "MM"; break;
        case 'y': field = 'y'; picture = "yy"; break;
        case 'Y': field = 'y'; picture = "yyyy"; break;
        case 'H': field = 'H'; picture = "HH"; break;
        case 'k': field = 'H'; picture = "H"; break;
        case 'I': field = 'h'; picture = "hh"; break;
        case 'l': field = 'h'; picture = "h"; break;
        case 'M': field = 'm'; picture = "mm"; break;
        case 'S': field = 's'; picture = "ss"; break;
        case 'p': case 'P': field = 't'; picture = "tt"; break;
        default: break;
        }
        // A conversion without a Windows picture, such as a time zone, is left out, but the
        // literal is kept for the next field. "%H:%M:%S %Z" so ends as "HH:mm:ss".
        if (field == 0)
            continue;
        // Must run before the field is appended: a size of 1 means that this is the second field,
        // and the literal holds just what stood between the two.
        if (parts.fields.size() == 1)
            parts.separator = literal;
        parts.picture += literal + picture;
        literal.clear();
        parts.fields += field;
    }
    return parts;
}

void AddNumberSettings(const LocaleHandle& loc, Settings& out)
{
    std::string decimal = ".";
    std::string thousand = ",";
    if (!loc.IsPlain(LC_NUMERIC)) {
        // Both texts come from the same category, so they fit together: a decimal "," with a
        // thousands sign "." also gives the list separator ";".
        decimal = loc.Text(RADIXCHAR);
        thousand = loc.Text(THOUSEP);
    }
    out.emplace_back("sDecimal", decimal);
    out.emplace_back("sThousand", thousand);
    // Windows' list separator is ";" where the comma is the decimal sign.
    out.emplace_back("sList", decimal == "," ? ";" : ",");
    out.emplace_back("iDigits", "2");
    out.emplace_back("iLzero", loc.IsPlain(LC_NUMERIC) ? "0" : "1");
}

void AddDateSettings(const LocaleHandle& loc, Settings& out)
{
    if (loc.IsPlain(LC_TIME)) {
        out.insert(out.end(), {{"sDate", "/"}, {"iDate", "0"}, {"sShortDate", "M/d/yy"},
                               {"sTime", ":"}, {"iTime", "0"}, {"iTLZero", "0"},
                               {"s1159", "AM"}, {"s2359", "PM"}});
        return;
    }
    const FormatParts date = SplitFormat(loc.Text(D_FMT));
    // iDate names the order by its first field: 0 month first, 1 day first, 2 year first.
    const char first = date.fields.empty() ? 'M' : date.fields[0];
    out.emplace_back("sDate", date.separator.empty() ? "/" : date.separator);
    out.emplace_back("iDate", first == 'd' ? "1" : first == 'y' ? "2" : "0");
    out.emplace_back("sShortDate", date.picture);

    const FormatParts time = SplitFormat(loc.Text(T_FMT));
    const bool twelveHour = time.fields.find('h') != std::string::npos;
    // rfind with position 0 tests only the start of the picture: "HH:mm:ss" has the leading zero,
    // "h:mm:ss tt" has not.
    const bool leadingZero = time.picture.rfind("hh", 0) == 0 || time.picture.rfind("HH", 0) == 0;
    out.emplace_back("sTime", time.separator.empty() ? ":" : time.separator);
    out.emplace_back("iTime", twelveHour ? "0" : "1");
    out.emplace_back("iTLZero", leadingZero ? "1" : "0");
    out.emplace_back("s1159", loc.Text(AM_STR));
    out.emplace_back("s2359", loc.Text(PM_STR));
}

void AddCurrencySettings(const LocaleHandle& loc, Settings& out)
{
    if (loc.IsPlain(LC_MONETARY)) {
        out.insert(out.end(), {{"sCurrency", "$"}, {"iCurrency", "0"}, {"iCurrDigits", "2"}});
        return;
    }
    // iCurrency: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    const bool after = loc.Number(P_CS_PRECEDES) == 0;
    // Just the value 1 counts as a space between sign and amount; an unset item (CHAR_MAX) gives
    // no space, and above it leaves the sign in front.
    const bool space = loc.Number(P_SEP_BY_SPACE) == 1;
    const int digits = loc.Number(FRAC_DIGITS);
    out.emplace_back("sCurrency", loc.Text(CURRENCY_SYMBOL));
    // The two flags add up to the four codes: a sign after the amount with a space is 1 + 2 = 3,
    // "1 $".
    out.emplace_back("iCurrency", std::to_string((after ? 1 : 0) + (space ? 2 : 0)));
    out.emplace_back("iCurrDigits", std::to_string(digits == CHAR_MAX ? 2 : digits));
}

void AddCountrySettings(const LocaleHandle& loc, Settings& out)
{
    // iCountry is the country's international telephone code, as on Windows (1 = USA).
    const std::string prefix = loc.IsPlain(LC_TELEPHONE) ? "" : loc.Text(_NL_TELEPHONE_INT_PREFIX);
    const std::string name = loc.IsPlain(LC_ADDRESS) ? "" : loc.Text(_NL_ADDRESS_COUNTRY_NAME);
    // atoi only tests for a positive number; the prefix itself is stored as text. An empty prefix
    // reads as 0 and gives "1".
    out.emplace_back("iCountry", std::atoi(prefix.c_str()) > 0 ? prefix : "1");
    out.emplace_back("sCountry", name.empty() ? kUsCountry : name);
    // The locale's measurement byte is 2 for US units, which [intl] writes as 1; metric is 0.
    out.emplace_back("iMeasure", loc.IsPlain(LC_MEASUREMENT) ||
                                         loc.Number(_NL_MEASUREMENT_MEASUREMENT) == 2
                                     ? "1"
                                     : "0");
}

// sLanguage from the language of messages: "de_CH.UTF-8" is Swiss German, "des".
std::string LanguageAbbreviation(const LocaleHandle& loc)
{
    if (loc.IsPlain(LC_MESSAGES))
        return kUsLanguage;
    const std::string name = loc.Name(LC_MESSAGES);
    const size_t underscore = name.find('_');
    // With no underscore or no suffix the position is npos, the largest value, so the smaller one
    // ends the language: 2 of 2 and 5 in "de_CH.UTF-8", or the whole of "de".
    const std::string language = name.substr(0, std::min(underscore, name.find_first_of(".@")));
    const std::string territory =
        underscore == std::string::npos ? "" : name.substr(underscore + 1, 2);
    for (const LanguageName& entry : kLanguageNames) {
        if (language == entry.language && (*entry.territory == '\0' || territory == entry.territory))
            return entry.abbreviation;
    }
    // A language missing from the table is reported as US English.
    return kUsLanguage;
}

}  // namespace

namespace kvintl {

// The result holds its own strings, so it stays valid after the locale object is freed on return.
std::vector<std::pair<std::string, std::string>> LocaleIntlSettings()
{
    const LocaleHandle loc;
    Settings out;
    out.emplace_back("sLanguage", LanguageAbbreviation(loc));
    AddCountrySettings(loc, out);
    AddNumberSettings(loc, out);
    AddDateSettings(loc, out);
    AddCurrencySettings(loc, out);
    return out;
}

}  // namespace kvintl
