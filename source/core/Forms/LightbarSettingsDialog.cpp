/*
 * Builds the lightbar settings form, loads the preferences into it and writes them back on OK. The
 * constructor creates the widgets, lets languageChange set texts and list items, and then calls
 * SetUp, which adds the entry fields and selects the stored values. That order matters, because
 * filling a drop-down also resets its selection. onOkay limits each value, stores those that
 * differ and then publishes the change, while onCancel leaves the preferences untouched.
 */
#include "core/Forms/LightbarSettingsDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The form's two columns: captions, and the fields and drop-downs.
constexpr int kCaptionX = 8;
// 8 + 200 = 208, so the widest captions end 8 pixels before this column.
constexpr int kFieldX = 216;

// Makes a plain edit that marks the place and size of an entry field; SetUp attaches a CLineEditX
// to it.
QLineEdit* Place(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

QComboBox* Combo(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    return box;
}

// Clears first, so a repeated call does not double the items. The second item becomes the
// selection, for instance "Swath Number" in the text message list, until SetUp selects the stored
// one.
void Fill(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(1);
}

// Sets the entry only when the value differs. The comparison is made in the entry's own type: if T
// is float, a double 0.1 would never equal the stored float 0.1 without the cast, and every OK
// would count as a change.
template <typename T, typename V> void StoreIfChanged(CPreferencesEntry<T>& entry, const V& value)
{
    if (entry.Get() != static_cast<T>(value))
        entry.Set(value);
}

} // namespace

CLightbarSettingsDialog::CLightbarSettingsDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    setFixedSize(640, 480);
    // A copy of the shared font, so the smaller size stays with this form. SetUp gives the
    // captions, drop-downs and buttons the larger font again.
    QFont small = kFontHelvetica16;
    small.setPixelSize(12);
    setFont(small);
    m_pLookAheadLabel = FormWidgets::Label(this, QString(), "textLabel1", QRect(kCaptionX, 40, 200, 48));
    m_pLookAheadPlace = Place(this, "lookAheadTime", QRect(kFieldX, 40, 112, 48));
    m_pSpacingLabel = FormWidgets::Label(this, QString(), "textLabel2", QRect(kCaptionX, 96, 200, 48));
    m_pSpacingPlace = Place(this, "ledSpacing", QRect(kFieldX, 96, 112, 48));
    m_pBrightnessLabel =
        FormWidgets::Label(this, QString(), "textLabelLEDBrightness", QRect(kCaptionX, 152, 200, 48));
    m_pBrightnessPlace = Place(this, "ledBrightness", QRect(kFieldX, 152, 112, 48));
    // The drop-downs' captions and boxes start on the entry rows' columns
    // (8 and 216), so the form reads as one table.
    m_pCorrectionLabel =
        FormWidgets::Label(this, QString(), "textLabelCorrectionMode", QRect(kCaptionX, 237, 180, 30));
    m_pCorrection = Combo(this, "comboBoxCorrectionMode", QRect(kFieldX, 235, 280, 35));
    m_pTextLabel = FormWidgets::Label(this, QString(), "textLabelTextMessage", QRect(kCaptionX, 288, 180, 30));
    m_pText = Combo(this, "comboBoxTextMessage", QRect(kFieldX, 286, 280, 35));
    m_pMountLabel = FormWidgets::Label(this, QString(), "textLabelMountingMode", QRect(kCaptionX, 339, 180, 30));
    m_pMount = Combo(this, "comboBoxMountingMode", QRect(kFieldX, 337, 280, 35));
    m_pCancel = FormWidgets::Button(this, QString(), "buttonCancel", QRect(10, 420, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), "buttonOK", QRect(500, 420, 128, 48));
    // Has to come before SetUp, which takes the title from the window title set here and selects
    // among the items filled in here.
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &CLightbarSettingsDialog::onOkay);
    connect(m_pCancel, &QPushButton::clicked, this, &CLightbarSettingsDialog::onCancel);
    // Called from the constructor, so this class's SetUp runs even when a derived class overrides
    // it.
    SetUp();
}

CLightbarSettingsDialog::~CLightbarSettingsDialog()
{
    // By now the derived part of the object is gone, so an override of CleanUp in a subclass is
    // not reached from here.
    CleanUp();
}

void CLightbarSettingsDialog::languageChange()
{
    setWindowTitle(tr("Lightbar Settings"));
    m_pLookAheadLabel->setText(tr("Look ahead time"));
    // Starting texts only; SetUp puts the stored values into the fields attached to these places.
    m_pLookAheadPlace->setText(tr("2"));
    m_pSpacingLabel->setText(tr("LED spacing"));
    m_pSpacingPlace->setText(tr("10"));
    m_pBrightnessLabel->setText(tr("LED Brightness"));
    m_pBrightnessPlace->setText(tr("4"));
    m_pCorrectionLabel->setText(tr("Display Mode"));
    m_pTextLabel->setText(tr("Text message"));
    m_pMountLabel->setText(tr("Mount"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
    // The position in each list is the value stored in the preferences, so translations may change
    // the words but the order must stay.
    Fill(m_pCorrection, {tr("Show Correction (Chase mode)"), tr("Show Error (Pull mode)")});
    Fill(m_pText, {tr("none"), tr("Swath Number"), tr("Accuracy")});
    Fill(m_pMount, {tr("Dash"), tr("Ceiling")});
}

void CLightbarSettingsDialog::SetUp()
{
    // Without preferences a steering system is assumed and all six settings are shown.
    m_steering = !g_pPreferences || g_pPreferences->m_steerline.Get();
    SetTitle(windowTitle());
    // The drop-downs in their captions' font.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pLookAheadLabel, m_pSpacingLabel, m_pBrightnessLabel,
                                                           m_pCorrectionLabel, m_pTextLabel, m_pMountLabel,
                                                           m_pCorrection, m_pText, m_pMount, m_pCancel, m_pOk})
        widget->setFont(kFontHelvetica16);
    m_pCancel->setGeometry(10, 420, 128, 48);
    m_pOk->setGeometry(500, 420, 128, 48);

    // QT_TR_NOOP only marks the prompt for translation; the untranslated literal is what is passed
    // on.
    m_pLookAhead = new CLineEditX(this, QT_TR_NOOP("Enter Look Ahead Time"));
    m_pLookAhead->setObjectName("lookAheadTimeField");
    m_pLookAhead->Attach(m_pLookAheadPlace, eSeconds, 0, 2);
    m_pLookAhead->SetRange(0.0, kLongestLookAhead);
    m_pSpacing = new CLineEditX(this, QT_TR_NOOP("Enter LED Spacing"));
    m_pSpacing->setObjectName("ledSpacingField");
    m_pSpacing->Attach(m_pSpacingPlace, eDistance, 0, 2);
    m_pSpacing->SetRange(kNarrowestSpacing, kWidestSpacing);
    m_pBrightness = new CLineEditX(this, QT_TR_NOOP("Enter LED Brightness"));
    m_pBrightness->setObjectName("ledBrightnessField");
    m_pBrightness->Attach(m_pBrightnessPlace, eIntegerOnly, 0, 0);
    m_pBrightness->SetRange(1, 5);
    // Without preferences the fields are not loaded and the drop-downs keep the second item that
    // Fill selected.
    if (g_pPreferences) {
        const CPreferences& prefs = *g_pPreferences;
        m_pLookAhead->SetDouble(prefs.m_lookAheadTime.Get(), 2);
        m_pSpacing->SetDouble(prefs.m_innerLEDSpacing.Get(), 2);
        m_pBrightness->SetInt(prefs.m_ledBrightness.Get());
        // An index outside the list leaves the drop-down with no selection, index -1, which onOkay
        // stores as 0.
        m_pMount->setCurrentIndex(prefs.m_mountMode.Get());
        m_pText->setCurrentIndex(prefs.m_textMessage.Get());
        m_pCorrection->setCurrentIndex(prefs.m_correctionMode.Get());
    }
    // The widgets are hidden, not removed: they have been loaded above, so onOkay can still read
    // them.
    if (!m_steering) {
        for (QWidget* widget : std::initializer_list<QWidget*>{m_pBrightnessLabel, m_pBrightness, m_pBrightnessPlace,
                                                               m_pTextLabel, m_pText, m_pMountLabel, m_pMount})
            widget->hide();
    }
}

void CLightbarSettingsDialog::onOkay()
{
    // Without preferences nothing is stored, yet the message still goes out and the form closes.
    if (g_pPreferences) {
        CPreferences& prefs = *g_pPreferences;
        // Limits the value again to the range given to the field in SetUp: 7.5 would be stored as
        // 5.0.
        StoreIfChanged(prefs.m_lookAheadTime, std::clamp(m_pLookAhead->GetDouble(), 0.0, kLongestLookAhead));
        StoreIfChanged(prefs.m_innerLEDSpacing,
                       std::clamp(m_pSpacing->GetDouble(), kNarrowestSpacing, kWidestSpacing));
        // Kept within 1 to 5, so a 0 is stored as 1.
        StoreIfChanged(prefs.m_ledBrightness, std::clamp(m_pBrightness->GetInt(), 1, 5));
        // No selection is index -1, which becomes the first item, 0.
        StoreIfChanged(prefs.m_correctionMode, std::max(m_pCorrection->currentIndex(), 0));
        StoreIfChanged(prefs.m_textMessage, std::max(m_pText->currentIndex(), 0));
        StoreIfChanged(prefs.m_mountMode, std::max(m_pMount->currentIndex(), 0));
    }
    // Published after the preferences are written, so a listener that reads them on this message
    // finds the new values.
    Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, kLightbarSettingsChanged));
    accept();
}

void CLightbarSettingsDialog::onCancel()
{
    reject();
}
