#ifndef CORE_FIELD_DATADICTIONARY_H
#define CORE_FIELD_DATADICTIONARY_H

// The pick-lists the forms offer for names and event attributes, read from
// the card's "Data Dictionary" folder: plain-text list files with section
// headers, the operator and stoppage codes of "LDL.XML" and the profile
// "rwt_profile.cfg". Nothing is written back.

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class CDataDictionary
{
public:
    enum { eSectionCount = 25, eNoSection = 25, eOperator = 4, eStoppageReason = 24 };

    CDataDictionary();

    void Clear();
    // Reads the list files matching pattern, then LDL.XML, then the profile,
    // from folder (a real path; the card's folder when empty).
    void ReadFolder(const QString& pattern, const QString& folder = QString());
    const QStringList& GetSection(int section) const;
    const QStringList& GetFileNames() const { return m_fileNames; }

    // The list-file name of a section ("Client" .. "Stoppage Reason").
    static QString SectionName(int section);
    // Section number of a list-file section name (case ignored), 25 when none.
    static int SectionOfName(const QString& name);
    // Section number of a profile group name (exact), -1 when none.
    static int SectionOfGroup(const QString& name);

    // The readers of the three file kinds (also for bad-input tests).
    void ReadListText(const QByteArray& text);
    void ReadLdl(const QByteArray& xml);
    void ReadProfile(const QByteArray& xml);

private:
    void Add(int section, const QString& entry);

    std::vector<QStringList> m_sections;
    std::vector<QSet<QString>> m_seen; // the same entries, for the duplicate test
    QStringList m_fileNames;
};

#endif
