#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// An INI file read and written the way the Windows profile functions do it,
// so that files shared with the Windows programs of the ERP stay as they are.
//
// - Section and key names compare without regard to case; blanks around
//   names and values are not part of them ("Nome Server = SRV").
// - A value enclosed in matching single or double quotes is read without them.
// - Lines starting with ";" are comments. Only the first section of a name
//   counts, and within it the first key of a name.
// - A missing file reads as empty: every read gives the default. A file that
//   is there but cannot be read (no right to it), or whose text cannot be
//   read for sure (text with NUL characters, as UTF-16 without its byte
//   order mark read as 8-bit; UTF-16 cut in the middle of a character), is
//   refused: every call throws std::runtime_error naming it.
// - Every write goes to disk at once and replaces the file atomically, and
//   the new file keeps the old one's owner, group and mode. Only the
//   line written changes: comments, blank lines, other keys and the line ends
//   of the file stay byte for byte. A new key goes after the last key of its
//   section, a new section at the end of the file; new lines take the file's
//   line end (CR LF for a new file).
// - Text is UTF-8 or UTF-16 (little- or big-endian, Notepad's "Unicode")
//   when the file starts with the byte order mark of one; without a mark it
//   is UTF-8 where its bytes beyond ASCII are valid UTF-8 with a sequence
//   Windows-1252 text cannot hold (a file saved by an editor of this system),
//   Windows-1252 otherwise, as the Windows programs read it. What is written
//   keeps the file's encoding and its mark or lack of one.
//
// Every call reads the file again, so several IniFile objects (or programs)
// on one file see each other's writes.
class IniFile final {
public:
    explicit IniFile(const QString& fileName);

    QString FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer: 0 is false, any other is true; anything else gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Throw std::runtime_error when the file cannot be written, and
    // std::invalid_argument, writing nothing, for a name or value that would
    // break the file's layout (a line break or a NUL anywhere, an empty name,
    // a key with "=" or one starting with "[" or ";"), for one with a
    // character a Windows-1252 file cannot hold, and where the text written
    // would make a file without a mark read in another encoding.
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Several keys of one section written at once, in one replacement of the
    // file: every name and value is checked first, and one refused writes
    // none of them.
    void WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value); // "1" / "0"

    QStringList ReadSections() const;                      // in file order
    QStringList ReadSection(const QString& section) const; // key names in file order
    // True when the section holds at least one key, as in Delphi's TIniFile.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Removes every line of the key in its section; nothing is written when
    // there is nothing to remove.
    void DeleteKey(const QString& section, const QString& key);
    // Removes every section of the name: its header and every line up to the
    // next section.
    void EraseSection(const QString& section);

private:
    QString fileName_;
};
