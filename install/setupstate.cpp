/*
 * Keeps the one SetupRunState that the setup program's parts share and turns a SetupText number
 * into words in the run's language. SetupString reads the language number from the state at each
 * call, so a text fetched before the language is chosen comes out in the default, English.
 * SetupMessage also leans on the state, taking the setup window as owner when the caller names
 * none. The state is built on first use and goes back to its defaults through a registered reset
 * function.
 */
#include "install/setupstate.h"

#include <iterator>

#include "platform/host/globalreset.h"
#include "platform/win16/msgbox.h"

// ---- Types --------------------------------------------------------------------------------

namespace {

// One message in its three languages. SetupString builds a std::string straight from the english
// or german pointer without testing it, so those two must be set in each row; only french may be
// nullptr.
struct Texts {
    const char* english;
    const char* german;
    const char* french;  // nullptr: the English one
};

// In the order of SetupText.
const Texts kTexts[] = {
    {"The specified directory already exists. Do you want to install the program there anyway? "
     "(Existing versions will be overwritten!)",
     "Das angegebene Verzeichnis existiert bereits. Wollen Sie das Programm trotzdem dort installieren? "
     "(Vorhandene Versionen werden überschrieben!)",
     "Le répertoire indiqué existe déjà. Voulez-vous quand même y installer le programme? "
     "(Les versions existantes seront écrasées!)"},
    {"Backup data:", "Datensicherung:", nullptr},
    {"Installing file:", "Installiere Datei:", "Installation du fichier:"},
    {"Error reading %s!\nDisk may be defective!", "Fehler beim Lesen von %s!\nDiskette eventuell defekt!",
     "Erreur de lecture de %s!\nLa disquette est peut-être défectueuse!"},
    {"Error writing %s!", "Fehler beim Schreiben von %s!", "Erreur d'écriture de %s!"},
    {"Installation aborted!", "Installation abgebrochen!", "Installation interrompue!"},
    {"Disk full!", "Datenträger voll!", "Disque plein!"},
    {"Do you want to create a group in Program Manager/Start menu?",
     "Wollen Sie eine Gruppe im Programm-Manager/Startmenü anlegen?",
     "Voulez-vous créer un groupe dans le Gestionnaire de programmes/menu Démarrer?"},
    {"Creating program group...", "Erstelle Programmgruppe...", "Création du groupe de programmes..."},
    {"Installation NOT successful!", "Installation NICHT erfolgreich!", "L'installation a ÉCHOUÉ!"},
    {"Some files in your Windows System directory were updated.\nTo make the changes effective, you must now "
     "restart Windows.\nDo you want to restart Windows NOW?",
     "Einige Dateien in Ihrem Windows-Systemverzeichnis wurden erneuert.\nDamit die Änderungen wirksam werden, "
     "müssen Sie Windows jetzt neu starten.\nWollen Sie Windows JETZT neu starten?",
     "Des fichiers de votre répertoire système de Windows ont été mis à jour.\nPour que les changements "
     "prennent effet, vous devez redémarrer Windows.\nVoulez-vous redémarrer Windows MAINTENANT?"},
    {"Installation successful!", "Installation erfolgreich!", "Installation réussie!"},
    {"Could not install the file %s to your Windows directory!",
     "Die Datei %s konnte nicht in Ihr Windows-Verzeichnis installiert werden!",
     "Le fichier %s n'a pas pu être installé dans votre répertoire Windows!"},
    {"Could not install the file %s to your Windows System directory!\nPlease leave Windows after the "
     "installation and copy the file by hand to that directory (the big binary files are packed with pkzip)!",
     "Die Datei %s konnte nicht in Ihr Windows-Systemverzeichnis installiert werden!\nBitte verlassen Sie "
     "Windows nach der Installation und kopieren Sie die Datei von Hand dorthin (die großen Binärdateien "
     "sind mit pkzip gepackt)!",
     "Le fichier %s n'a pas pu être installé dans votre répertoire système de Windows!\nVeuillez quitter "
     "Windows après l'installation et copier le fichier à la main dans ce répertoire (les gros fichiers "
     "binaires sont compressés avec pkzip)!"},
    {"The program %s is already running, but it should not run during installation! Choose OK to close the "
     "program or Cancel to interrupt installation.",
     "Das Programm %s läuft bereits, darf aber während der Installation nicht laufen! Wählen Sie OK, um das "
     "Programm zu schließen, oder Abbrechen, um die Installation abzubrechen.",
     "Le programme %s est déjà lancé, mais il ne doit pas tourner pendant l'installation! Choisissez OK pour "
     "fermer le programme ou Annuler pour interrompre l'installation."},
    {"%s could not be closed correctly. Please close the program by hand and restart Install afterwards!",
     "%s konnte nicht korrekt geschlossen werden. Bitte schließen Sie das Programm von Hand und starten Sie "
     "Install danach erneut!",
     "%s n'a pas pu être fermé correctement. Veuillez fermer le programme à la main et relancer Install "
     "ensuite!"},
    {"Do you also want to install all other languages?\nYou can then switch between these languages while "
     "the program is running.",
     "Wollen Sie auch alle anderen Sprachen installieren?\nSie können dann während des Programmlaufs "
     "zwischen diesen Sprachen wechseln.",
     "Voulez-vous aussi installer toutes les autres langues?\nVous pourrez alors changer de langue pendant "
     "que le programme tourne."},
    {"Please enter target directory for installation", "Bitte geben Sie das Zielverzeichnis der Installation ein",
     "Veuillez indiquer le répertoire d'installation"},
    {"Please select the directory in which the %s-directory shall be created:",
     "Bitte wählen Sie das Verzeichnis, in dem das Verzeichnis %s angelegt werden soll:",
     "Veuillez choisir le répertoire dans lequel le répertoire %s sera créé:"},
    {"Programm-Manager does not answer!", "Programm-Manager antwortet nicht!",
     "Le Gestionnaire de programmes ne répond pas!"},
    {"Error", "Fehler", "Erreur"},
    {"Could not create program manager group!", "Programm-Gruppe konnte nicht korrekt erstellt werden!", nullptr},
    {"Error", "Fehler", nullptr},
    {"Install version:", "Zu installierende Version:", "Version à installer:"},
    {"Note: you can install both versions, if you want to dual boot both Windows versions",
     "Hinweis: Sie können beide Versionen installieren, wenn Sie beide Windows-Versionen einsetzen.",
     "Remarque: vous pouvez installer les deux versions si vous utilisez les deux versions de Windows."},
    {"The directory %s can be changed by other users, who could then replace the program. Please choose "
     "a directory of your own!",
     "Das Verzeichnis %s kann von anderen Benutzern geändert werden, die dann das Programm ersetzen "
     "könnten. Bitte wählen Sie ein eigenes Verzeichnis!",
     "Le répertoire %s peut être modifié par d'autres utilisateurs, qui pourraient alors remplacer le "
     "programme. Veuillez choisir un répertoire à vous!"},
};

// The check ties the table length to the last enumerator: TargetNotPrivate is 25, so 26 rows are
// required. It catches a missing or extra row but not two rows in the wrong order, which would
// show the wrong message. When a text is appended after TargetNotPrivate, the new last name has to
// be put here.
static_assert(std::size(kTexts) == static_cast<std::size_t>(SetupText::TargetNotPrivate) + 1);

// Each user of the run's state reaches it through this function, so a change made by a dialog is
// seen at once by the texts and the install run.
SetupRunState& State()
{
    // A function-local static is built at the first call, so the state is ready even if another
    // file's static initialiser asks for it first.
    static SetupRunState state;
    return state;
}

// Assigns fresh defaults over the same object instead of replacing it. References handed out by
// SetupRun stay valid, but the values behind them change, including setupWindow, which becomes 0.
void ResetSetupRun() { State() = SetupRunState(); }

// The constructor takes the function's address during static initialisation; the object has no
// other use here and must not be dropped as unused.
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetSetupRun);

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

SetupRunState& SetupRun() { return State(); }

// Picks the row by the enumerator's value, then the column by language, and fills in the argument
// last. With language 3, BackupData has no French text and gives "Backup data:"; a number such as
// 0 or 7 also ends at English.
std::string SetupString(SetupText text, const std::string& arg)
{
    // The enumerator is the index, with no range check, so only named SetupText values may be
    // passed.
    const Texts& t = kTexts[static_cast<int>(text)];
    const WORD language = State().languageNumber;
    std::string s = language == 2 ? t.german : (language == 3 && t.french != nullptr) ? t.french : t.english;
    // Only the first %s is replaced, and the inserted text is not searched again, so a file name
    // that itself contains %s stays as it is. "Error writing %s!" with "a.exe" gives "Error
    // writing a.exe!". Leaving out arg for such a text removes the marker, because the default is
    // an empty string.
    const std::size_t at = s.find("%s");
    if (at != std::string::npos)
        s.replace(at, 2, arg);
    return s;
}

// Returns the identifier of the chosen button, such as IDYES, which callers compare with the
// buttons they asked for in type.
int SetupMessage(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    // Before WM_CREATE and after WM_DESTROY the stored window is 0 as well, and the box then has
    // no owner.
    return MessageBox(owner != 0 ? owner : State().setupWindow, text.c_str(), caption.c_str(), type);
}
