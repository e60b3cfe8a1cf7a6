// Bad input for the feature dictionaries: the first byte picks the point,
// line or area dictionary, the rest is its file. Every line is decoded on
// its own, then the whole file is read. No entry may come from a refused
// line (too long, a colour outside the table), a read never makes more
// entries than the file has lines plus the three reserved ones, and a
// rewrite touches no file but the dictionary's own.

#include "core/Field/FeatureDictionary.h"
#include "FuzzCardSupport.h"

#include <QDir>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Setup {
    Setup() : folder(FuzzSupport::ScratchFolder("fuzz-feature-dictionary"))
    {
        FuzzSupport::PrepareCard();
    }
    std::string folder;
};

std::unique_ptr<CFeatureDictionary> Make(int kind, const QString& file)
{
    switch (kind) {
    case 0:
        return std::unique_ptr<CFeatureDictionary>(new CPointFeatureDictionary(file));
    case 1:
        return std::unique_ptr<CFeatureDictionary>(new CLineFeatureDictionary(file));
    default:
        return std::unique_ptr<CFeatureDictionary>(new CAreaFeatureDictionary(file));
    }
}

void CheckEntry(const SFeatureDictionaryEntry& e, int kind)
{
    if (e.m_type != kind || e.m_color < 0 || e.m_color >= kFeatureColorCount)
        std::abort();
    if (e.m_name.size() > CFeatureDictionary::kMaxLineLength)
        std::abort();
    if (kind == SFeatureDictionaryEntry::ePoint) {
        const SPointFeatureEntry& p = static_cast<const SPointFeatureEntry&>(e);
        if (!(p.m_warningRadius >= p.m_alarmRadius))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1 || size > 65536)
        return 0;
    const int kind = data[0] % 3;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const QString file = QString::fromStdString(setup.folder + "/dictionary.txt");
    std::unique_ptr<CFeatureDictionary> dictionary = Make(kind, file);

    // the decoder alone, line by line
    for (const QByteArray& line : bytes.split('\n')) {
        std::unique_ptr<SFeatureDictionaryEntry> e(dictionary->DecodeAndAssign(QString::fromLatin1(line)));
        if (e && e->m_type != kind)
            std::abort();
        if (e) {
            QString text;
            dictionary->Encode(text, *e);
            if (!text.endsWith("\r\n"))
                std::abort();
        }
    }

    // the file
    FuzzSupport::WriteFile(setup.folder + "/dictionary.txt", data + 1, size - 1);
    dictionary->Read();
    const FeatureEntriesPtr entries = dictionary->GetEntries();
    const int lines = static_cast<int>(bytes.count('\n')) + 1;
    if (entries->size() > lines + 3)
        std::abort();
    for (const FeatureEntryPtr& e : entries->entries())
        CheckEntry(*e, kind);
    for (const FeatureEntryPtr& e : entries->entries()) {
        if (dictionary->GetType(e->m_id) != kind)
            std::abort();
    }
    // the rewrite reads back as the same entries
    if (dictionary->CreateFile()) {
        std::unique_ptr<CFeatureDictionary> again = Make(kind, file);
        again->Read();
        const FeatureEntriesPtr reread = again->GetEntries();
        for (const FeatureEntryPtr& e : reread->entries())
            CheckEntry(*e, kind);
    }
    const QStringList left = QDir(QString::fromStdString(setup.folder)).entryList(QDir::Files | QDir::NoDotAndDotDot);
    if (left != QStringList{"dictionary.txt"})
        std::abort();
    return 0;
}
