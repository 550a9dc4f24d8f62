// The connection settings file: stored sessions, the list of their names, numbered proxy sets
// and the scrambling of the passwords kept in it. Every key is read where it is used, with its
// default there; this unit gives the readers and writers that more than one place needs.
//
// A word on the passwords: the scramble below is no protection. Anyone who has the file and this
// program reads every stored password back. What keeps them is the file's mode: the file is
// marked private, so every write leaves it readable by its owner alone. A password is written
// only scrambled, only into `password` of a session or a proxy set and `httppass`, and only when
// the user typed one into a dialog or an address to store. None reaches a log, a status line or
// the history.
#pragma once

#include <string>


// The longest password the dialogs take and the file keeps (its scrambled form fits 250
// characters). The dialogs' edits refuse more, so nothing is cut on saving.
constexpr int MaxStoredPasswordLength = 121;

// A stored session as the file gives it.
struct TStoredSession {
    std::string host, user, password, directory, localDirectory, initCommands, serverType, keepAlive;
    int proxy = 0;
    bool passive = false;
};

// ---- the file ----

// Marks the connection settings file private (mode 0600 on every write).
void MarkFtpSettingsPrivate();
// A key of the file; an empty or null value removes the key. False when the write failed.
bool WriteFtpSetting(const std::string& section, const char* key, const char* value);
bool WriteFtpSetting(const std::string& section, const char* key, const std::string& value);
// A password, scrambled; removed when empty.
bool WriteFtpPassword(const std::string& section, const char* key, const std::string& plain);
std::string ReadFtpSetting(const std::string& section, const char* key, const char* defaultValue = "");
int ReadFtpNumber(const std::string& section, const char* key, int defaultValue);

// ---- scrambling ----

void ScramblePassword(std::string& text);
void UnscramblePassword(std::string& text);

// ---- names ----

// The key of proxy set n: the base name for set 1, the base name and n from set 2 on.
std::string FirewallKeyName(const char* base, int n);
// A session name that makes a sound section: '[' ']' '=' become '(' ')' '-', a control
// character '_', and a name of one of the file's own sections gets "_" appended.
std::string AvoidReservedSectionName(const std::string& name);

// ---- stored sessions ----

std::string ReadSessionHost(const std::string& section);
std::string ReadSessionUser(const std::string& section);
std::string ReadSessionInitCommands(const std::string& section);
std::string ReadSessionDirectory(const std::string& section);
// The stored password; an anonymous login without one gives [General] e-mail.
std::string ReadSessionPassword(const std::string& section);
int ReadSessionFirewall(const std::string& section);
bool ReadSessionPassive(const std::string& section);
// Every key of a session; true when it has a host.
bool ReadStoredConnection(const std::string& section, TStoredSession& session);

// ---- the list of stored sessions ([connections]) ----

// The name at a list index (1-based); empty past the end.
std::string StoredConnection(int index);
int StoredConnectionCount();
// Adds a name at the first free number, which it returns (0 when the write failed).
int AddStoredConnection(const std::string& name);
// Every entry equal to the old name (case ignored) gets the new one; the old section goes.
bool RenameStoredConnection(const std::string& oldName, const std::string& newName);
// Removes the entry (case kept), moves the later ones down and erases the section.
bool DeleteStoredConnection(const std::string& name);
