/*
 * Lets the operator pick the features assigned to four slot buttons, and create or edit dictionary
 * entries on the way. SelectActiveFeature reads the slots from the preferences and opens a
 * SelectFeature form for the slot pressed; on acceptance it writes the chosen name, id and kind
 * back. SelectFeature shows the point, line and area dictionaries in three lists that share one
 * selection, held in the m_selected members and updated by Highlighted. List rows and dictionary
 * indices must stay equal, because a row number is used directly as an entry index. Edits go
 * through the forms of FeatureEditForms.h and the dictionary file is written as soon as one is
 * accepted.
 */
#include "plugins/Mapping/FeatureSelectForms.h"

#include "core/Field/FeatureDictionary.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Mapping/FeatureEditForms.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace {

// The three preferences that describe one slot, held as pointers to members, so that code with
// just a slot number can reach them through g_pPreferences.
struct SSlotPreferences
{
    CPreferencesEntry<std::string> CPreferences::*name;
    CPreferencesEntry<int> CPreferences::*id;
    CPreferencesEntry<int> CPreferences::*kind;
};
// Indexed by slot from 0, while the preference names count from 1: slot 2 uses
// m_activeFeatureName3, m_activeFeatureId3 and m_activeFeatureIType3.
const SSlotPreferences kSlotPreferences[SelectActiveFeature::kSlots] = {
    {&CPreferences::m_activeFeatureName1, &CPreferences::m_activeFeatureId1, &CPreferences::m_activeFeatureIType1},
    {&CPreferences::m_activeFeatureName2, &CPreferences::m_activeFeatureId2, &CPreferences::m_activeFeatureIType2},
    {&CPreferences::m_activeFeatureName3, &CPreferences::m_activeFeatureId3, &CPreferences::m_activeFeatureIType3},
    {&CPreferences::m_activeFeatureName4, &CPreferences::m_activeFeatureId4, &CPreferences::m_activeFeatureIType4},
};

// Gives an empty name when there are no preferences; slot must lie in 0 to kSlots - 1, as it is
// not checked.
QString SlotName(int slot)
{
    return g_pPreferences ? QString::fromStdString((g_pPreferences->*kSlotPreferences[slot].name).Get()) : QString();
}

int SlotId(int slot)
{
    return g_pPreferences ? (g_pPreferences->*kSlotPreferences[slot].id).Get() : 0;
}

QComboBox* LocationBox(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(kFontHelvetica16);
    // The empty items reserve the three rows that languageChange later names; setItemText changes
    // existing rows and adds none.
    for (int i = 0; i < 3; ++i)
        box->addItem(QString());
    return box;
}

// The feature's name as its slot button shows it beside the feature's
// picture: broken into lines at its spaces so that each line fits the room
// the picture leaves (a word too long for it elided), at most three lines.
// The button keeps a single word as it is.
QString SlotCaption(const QPushButton* button, const QString& name)
{
    const QFontMetrics metrics(button->font());
    // Room for text in pixels: a slot button 111 wide with a 48 pixel icon leaves 111 - 8 - 48 =
    // 55. The button's size, font and icon size must therefore be set before this is called.
    const int room = button->width() - 8 - button->iconSize().width();
    constexpr int kLines = 3;
    QStringList lines;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Greedy filling: the word joins the last line if the result still fits, otherwise it
        // starts a line of its own. Only a word starting a line is elided, so one that already
        // fits passes through unchanged.
        const QString joined = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
        if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= room)
            lines.last() = joined;
        else
            lines << metrics.elidedText(word, Qt::ElideRight, room);
    }
    // With lines A, B, C and D, the rest is "C D"; the list is cut to A, B, C and the last is
    // replaced by "C D", elided to the room. The rest has to be joined before the cut, or D would
    // be lost.
    if (lines.size() > kLines) {
        // The rest run on after the last line shown, and cut there.
        const QString rest = lines.mid(kLines - 1).join(QLatin1Char(' '));
        lines = lines.mid(0, kLines);
        lines.last() = metrics.elidedText(rest, Qt::ElideRight, room);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// ---- Select Feature

SelectFeature::SelectFeature(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "SelectFeature", true)
{
    setFixedSize(640, 480);
    move(0, 0);
    const char* const headings[] = {"textLabel_2", "textLabel_2_2", "textLabel_2_2_2"};
    const int headingX[] = {50, 270, 470};
    const char* const lists[] = {"listBoxPoint", "listBoxLine", "listBoxArea"};
    const int listX[] = {30, 235, 440};
    const char* const news[] = {"pushButtonNewPoint", "pushButtonNewLine", "pushButtonNewArea"};
    const int newX[] = {70, 285, 490};
    for (int k = 0; k < 3; ++k) {
        m_pHeadings[k] = FormWidgets::Label(this, QString(), headings[k], QRect(headingX[k], 60, 107, 21));
        m_pHeadings[k]->setAlignment(Qt::AlignCenter);
        m_pLists[k] = new QListWidget(this);
        m_pLists[k]->setObjectName(lists[k]);
        m_pLists[k]->setGeometry(listX[k], 90, 170, 240);
        m_pLists[k]->setFont(kFontHelvetica16);
        // Without focus the lists take no keyboard input, so a selection comes from a press or
        // from the code.
        m_pLists[k]->setFocusPolicy(Qt::NoFocus);
        m_pLists[k]->setSelectionMode(QAbstractItemView::SingleSelection);
        m_pNew[k] = FormWidgets::Button(this, QString(), news[k], QRect(newX[k], 340, 80, 48));
        QListWidget* list = m_pLists[k];
        // The signal also fires when a selection is cleared, hence the test for an empty one.
        // m_bQuiet silences the handler while Highlighted clears the other lists. The handler
        // captures k and list by value because both end with the loop pass.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, k, list] {
            if (m_bQuiet || list->selectedItems().isEmpty())
                return;
            const int row = list->row(list->selectedItems().front());
            if (k == ePoint)
                listBoxPoint_highlighted(row);
            else if (k == eLine)
                listBoxLine_highlighted(row);
            else
                listBoxArea_highlighted(row);
        });
    }
    connect(m_pNew[ePoint], &QPushButton::clicked, this, &SelectFeature::pushButtonNewPoint_clicked);
    connect(m_pNew[eLine], &QPushButton::clicked, this, &SelectFeature::pushButtonNewLine_clicked);
    connect(m_pNew[eArea], &QPushButton::clicked, this, &SelectFeature::pushButtonNewArea_clicked);
    m_pEdit = FormWidgets::Button(this, QString(), "pushButtonEdit", QRect(260, 420, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    connect(m_pEdit, &QPushButton::clicked, this, &SelectFeature::pushButtonEdit_clicked);
    connect(m_pOk, &QPushButton::clicked, this, &SelectFeature::pushButtonOK_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &SelectFeature::pushButtonCancel_clicked);
    // Edit needs an entry to work on; Highlighted enables the button once there is one.
    m_pEdit->setEnabled(false);
    // Supplies the texts left empty above, so it has to follow the creation of all the widgets it
    // names.
    languageChange();
}

void SelectFeature::languageChange()
{
    SetTitle(tr("Select Feature"));
    m_pHeadings[ePoint]->setText(tr("Point"));
    m_pHeadings[eLine]->setText(tr("Line"));
    m_pHeadings[eArea]->setText(tr("Area"));
    for (QPushButton* button : m_pNew)
        button->setText(tr("New"));
    m_pEdit->setText(tr("Edit"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}

QListWidget* SelectFeature::List(int kind) const
{
    return kind >= ePoint && kind <= eArea ? m_pLists[kind] : nullptr;
}

// Maps a kind to its global dictionary. The result can be null, for an unknown kind or a
// dictionary that is not set, so callers test it.
CFeatureDictionary* SelectFeature::Dictionary(int kind)
{
    switch (kind) {
    case ePoint:
        return g_pPointDictionary;
    case eLine:
        return g_pLineDictionary;
    case eArea:
        return g_pAreaDictionary;
    default:
        return nullptr;
    }
}

int SelectFeature::NewId(const CFeatureDictionary& dictionary)
{
    return dictionary.GetNextUserId();
}

// Rebuilds one list in dictionary order, which makes row i stand for entry i. The first entry
// whose id equals m_selectedId is preselected; later duplicates in the same dictionary are
// ignored.
void SelectFeature::Fill(int kind)
{
    QListWidget* list = m_pLists[kind];
    list->clear();
    const CFeatureDictionary* dictionary = Dictionary(kind);
    if (!dictionary)
        return;
    const FeatureEntriesPtr entries = dictionary->GetEntries();
    int preset = -1;
    for (int i = 0; i < entries->size(); ++i) {
        const SFeatureDictionaryEntry* entry = entries->at(i);
        list->addItem(entry->m_name);
        if (preset < 0 && entry->m_id == m_selectedId)
            preset = i;
    }
    // Selecting the item raises itemSelectionChanged, so a preset runs through Highlighted like a
    // press and also fills in the name, kind and index.
    if (preset >= 0)
        list->item(preset)->setSelected(true);
}

// The id to preselect must be set before this call, since Fill compares against it.
void SelectFeature::InitializeDictionaries()
{
    for (int kind = ePoint; kind <= eArea; ++kind)
        Fill(kind);
}

void SelectFeature::listBoxPoint_highlighted(int index)
{
    Highlighted(ePoint, index);
}

void SelectFeature::listBoxLine_highlighted(int index)
{
    Highlighted(eLine, index);
}

void SelectFeature::listBoxArea_highlighted(int index)
{
    Highlighted(eArea, index);
}

// Records the entry as the form's selection and clears the other two lists, so that at most one
// list shows a selection. A null entry or dictionary leaves the previous selection untouched.
void SelectFeature::Highlighted(int kind, int index)
{
    const CFeatureDictionary* dictionary = Dictionary(kind);
    if (!dictionary)
        return;
    const FeatureEntriesPtr entries = dictionary->GetEntries();
    const SFeatureDictionaryEntry* entry = entries->at(index);
    if (!entry)
        return;
    m_pEdit->setEnabled(true);
    m_selectedName = entry->m_name;
    m_selectedId = entry->m_id;
    m_selectedKind = kind;
    // clearSelection emits signals at once, so the flag has to be up around the loop and down
    // again before the next press.
    m_bQuiet = true;
    for (int other = ePoint; other <= eArea; ++other)
        if (other != kind)
            m_pLists[other]->clearSelection();
    m_bQuiet = false;
    m_selectedIndex = index;
}

void SelectFeature::pushButtonEdit_clicked()
{
    for (int kind = ePoint; kind <= eArea; ++kind) {
        QListWidget* list = m_pLists[kind];
        if (list->selectedItems().isEmpty())
            continue;
        // Read afresh from the list because New moves m_selectedIndex even when its form is then
        // cancelled.
        m_selectedIndex = list->row(list->selectedItems().front());
        Edit(kind);
        return;
    }
}

bool SelectFeature::EditPointFeature()
{
    return Edit(ePoint);
}

bool SelectFeature::EditLineFeature()
{
    return Edit(eLine);
}

bool SelectFeature::EditAreaFeature()
{
    return Edit(eArea);
}

// Edits the entry at m_selectedIndex, which the caller must have set. Returns true only if the
// form was accepted; a refused SetFeature ends the call before the form is shown.
bool SelectFeature::Edit(int kind)
{
    CFeatureDictionary* dictionary = Dictionary(kind);
    if (!dictionary)
        return false;
    std::unique_ptr<CFeatureEditForm> form;
    if (kind == ePoint)
        form = std::make_unique<FormPointFeature>();
    else if (kind == eLine)
        form = std::make_unique<FormLineFeature>();
    else
        form = std::make_unique<FormAreaFeature>();
    if (!form->SetFeature(dictionary, m_selectedIndex) || form->exec() != QDialog::Accepted)
        return false;
    // Fetched after the form has closed, because OK is what puts the changed copy into the
    // dictionary.
    const FeatureEntriesPtr entries = dictionary->GetEntries();
    const SFeatureDictionaryEntry* entry = entries->at(m_selectedIndex);
    if (!entry)
        return false;
    m_selectedName = entry->m_name;
    // There is no item yet when New calls this for an entry it has just appended; New adds the row
    // afterwards.
    if (QListWidgetItem* item = m_pLists[kind]->item(m_selectedIndex))
        item->setText(m_selectedName);
    Highlighted(kind, m_selectedIndex);
    // A card that refuses the file keeps the change in memory for the next write.
    if (!dictionary->CreateFile())
        CProgramLog::Log(eLogWarning, "Feature dictionary %s not written",
                         dictionary->GetFileName().toLocal8Bit().constData());
    // True even if the file could not be written: New relies on this to keep an entry the user
    // accepted.
    return true;
}

// Appends a blank entry first, because Edit works on an index that is already in the dictionary,
// and takes it out again if the form is not accepted.
void SelectFeature::New(int kind)
{
    CFeatureDictionary* dictionary = Dictionary(kind);
    if (!dictionary)
        return;
    std::unique_ptr<SFeatureDictionaryEntry> entry;
    if (kind == ePoint)
        entry = std::make_unique<SPointFeatureEntry>();
    else if (kind == eLine)
        entry = std::make_unique<SLineFeatureEntry>();
    else
        entry = std::make_unique<SAreaFeatureEntry>();
    const int id = NewId(*dictionary);
    entry->m_id = id;
    // The count before appending is the index the new entry gets: with four rows, 0 to 3, it
    // becomes entry 4.
    m_selectedIndex = m_pLists[kind]->count();
    if (!dictionary->AppendEntry(*entry))
        return;
    if (Edit(kind)) {
        QListWidget* list = m_pLists[kind];
        if (list->count() <= m_selectedIndex)
            list->addItem(dictionary->GetEntries()->at(m_selectedIndex)->m_name);
        // Raises the selection signal, so Highlighted runs again and clears whatever the other
        // lists had selected.
        list->item(m_selectedIndex)->setSelected(true);
        dictionary->SetHighestUserId(id);
    } else {
        // The new entry was appended last, so count - 1 is its index: 4 of 5 in the case above.
        dictionary->RemoveEntry(dictionary->GetCount() - 1);
    }
}

void SelectFeature::pushButtonNewPoint_clicked()
{
    New(ePoint);
}

void SelectFeature::pushButtonNewLine_clicked()
{
    New(eLine);
}

void SelectFeature::pushButtonNewArea_clicked()
{
    New(eArea);
}

// Nothing is copied here: Highlighted has already recorded the selection that the caller reads
// after acceptance.
void SelectFeature::pushButtonOK_clicked()
{
    accept();
}

// Drops only the choice for the slot. Entries edited or created while the form was open are
// already in the dictionary and stay there.
void SelectFeature::pushButtonCancel_clicked()
{
    reject();
}

// ---- Select Active Feature

SelectActiveFeature::SelectActiveFeature(const CMappingPlugin* mapping, QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "SelectActiveFeature", true)
{
    setFixedSize(640, 480);
    move(0, 0);
    const QPoint places[kSlots] = {{50, 70}, {170, 70}, {50, 190}, {170, 190}};
    for (int i = 0; i < kSlots; ++i) {
        m_pSlots[i] = FormWidgets::Button(this, QString(), QString::asprintf("pushButtonActiveFeature%d", i + 1),
                                          QRect(places[i], QSize(111, 110)));
        m_pSlots[i]->setIconSize(QSize(48, 48));
    }
    connect(m_pSlots[0], &QPushButton::clicked, this, &SelectActiveFeature::pushButtonActiveFeature1_clicked);
    connect(m_pSlots[1], &QPushButton::clicked, this, &SelectActiveFeature::pushButtonActiveFeature2_clicked);
    connect(m_pSlots[2], &QPushButton::clicked, this, &SelectActiveFeature::pushButtonActiveFeature3_clicked);
    connect(m_pSlots[3], &QPushButton::clicked, this, &SelectActiveFeature::pushButtonActiveFeature4_clicked);
    m_pPointLabel = FormWidgets::Label(this, QString(), "textLabel1", QRect(370, 67, 190, 63));
    m_pPointLocation = LocationBox(this, "comboBoxPointFeatures", QRect(370, 130, 200, 30));
    m_pLineAreaLabel = FormWidgets::Label(this, QString(), "textLabel1_2", QRect(370, 197, 190, 63));
    m_pLineAreaLocation = LocationBox(this, "comboBoxLineAreaFeatures", QRect(370, 260, 200, 30));
    for (QLabel* label : {m_pPointLabel, m_pLineAreaLabel}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    }
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(500, 420, 128, 48));
    connect(m_pOk, &QPushButton::clicked, this, &SelectActiveFeature::pushButtonOK_clicked);
    languageChange();

    // Comes after the buttons have their icon size, which SlotCaption subtracts from the width
    // when it breaks the name into lines.
    for (int i = 0; i < kSlots; ++i) {
        m_pSlots[i]->setText(SlotCaption(m_pSlots[i], SlotName(i)));
        m_pSlots[i]->setIcon(GetFeatureIconSet(SlotId(i)));
    }
    if (g_pPreferences) {
        m_pPointLocation->setCurrentIndex(g_pPreferences->m_pointFeatures.Get());
        m_pLineAreaLocation->setCurrentIndex(g_pPreferences->m_lineAndAreaFeatures.Get());
    }
    // While a feature is being recorded the slots cannot be reassigned; the location boxes and OK
    // stay usable.
    if (mapping && mapping->IsRecordingFeature())
        for (QPushButton* button : m_pSlots)
            button->setEnabled(false);
}

// Slot captions are not touched here, as they are feature names from the preferences and not
// translated texts.
void SelectActiveFeature::languageChange()
{
    SetTitle(tr("Select Active Feature"));
    m_pPointLabel->setText(tr("Mapping Location for Point Features"));
    m_pLineAreaLabel->setText(tr("Mapping Location\nfor Line/Area Features"));
    const char* const locations[] = {"Boom Left", "Boom Center", "Boom Right"};
    for (int i = 0; i < 3; ++i) {
        m_pPointLocation->setItemText(i, tr(locations[i]));
        m_pLineAreaLocation->setItemText(i, tr(locations[i]));
    }
    m_pOk->setText(tr("OK"));
}

// Builds the slot picture from the feature's type and colour. An id found in no dictionary, or a
// type outside 0 to 2, gets the "no feature" picture.
QIcon SelectActiveFeature::GetFeatureIconSet(int id)
{
    // The pictures of points, lines and areas are colour-table images: entry
    // 1 is the part drawn in the feature's colour.
    static const char* const kTypePictures[] = {"point_feature_icon.png", "line_feature_icon.png",
                                                "area_feature_icon.png"};
    const CFeatureDictionary* dictionary = FindFeatureDictionary(id);
    const int type = dictionary ? dictionary->GetType(id) : -1;
    if (type < 0 || type > 2)
        return Pictures::Icon("no_feature_icon.png");
    // Read from the file (the colour table is lost in a pixmap), once for
    // each path.
    static QHash<QString, QImage> pictures;
    const QString path = Pictures::PathOf(QString::fromLatin1(kTypePictures[type]));
    if (!pictures.contains(path)) {
        const QImage read(path);
        // A failed read is not cached, so the next call tries the file again; the caller gets an
        // empty icon meanwhile.
        if (read.isNull()) {
            CProgramLog::Log(eLogWarning, "Picture %s could not be loaded", kTypePictures[type]);
            return QIcon();
        }
        pictures.insert(path, read);
    }
    // A copy of the cached image: setColor detaches it, so the cache keeps the uncoloured original
    // for features of other colours.
    QImage picture = pictures.value(path);
    // Entry 1 exists only in a table of at least two colours. An image without a colour table
    // reports 0 and is shown as read.
    if (picture.colorCount() > 1)
        picture.setColor(1, FormFeatureColor::PaletteColour(dictionary->GetColor(id)).rgb());
    return QIcon(QPixmap::fromImage(picture));
}

// Runs the selection form for one slot, with the slot's present feature preselected. An accepted
// choice goes into the preferences at once, without waiting for OK on this form.
void SelectActiveFeature::ChooseSlot(int slot)
{
    SelectFeature form;
    form.SetSelectedId(SlotId(slot));
    form.InitializeDictionaries();
    if (form.exec() == QDialog::Accepted && g_pPreferences) {
        const SSlotPreferences& p = kSlotPreferences[slot];
        (g_pPreferences->*p.name).Set(form.GetSelectedName());
        (g_pPreferences->*p.id).Set(form.GetSelectedId());
        // Accepted without a highlighted entry: the slot keeps its kind.
        if (form.GetSelectedKind() >= 0)
            (g_pPreferences->*p.kind).Set(form.GetSelectedKind());
        m_pSlots[slot]->setText(SlotCaption(m_pSlots[slot], form.GetSelectedName()));
    }
    // Done after Cancel too, since the feature's colour may have been edited in the form before it
    // was cancelled.
    m_pSlots[slot]->setIcon(GetFeatureIconSet(SlotId(slot)));
}

void SelectActiveFeature::pushButtonActiveFeature1_clicked()
{
    ChooseSlot(0);
}

void SelectActiveFeature::pushButtonActiveFeature2_clicked()
{
    ChooseSlot(1);
}

void SelectActiveFeature::pushButtonActiveFeature3_clicked()
{
    ChooseSlot(2);
}

void SelectActiveFeature::pushButtonActiveFeature4_clicked()
{
    ChooseSlot(3);
}

void SelectActiveFeature::pushButtonOK_clicked()
{
    // Only the two mapping locations are stored here; the slots were stored as they were chosen.
    // Closing the form another way leaves the locations as they were.
    if (g_pPreferences) {
        g_pPreferences->m_pointFeatures.Set(m_pPointLocation->currentIndex());
        g_pPreferences->m_lineAndAreaFeatures.Set(m_pLineAreaLocation->currentIndex());
    }
    accept();
}
