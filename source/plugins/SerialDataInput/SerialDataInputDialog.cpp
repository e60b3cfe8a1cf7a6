/*
 * Lets the user edit the serial input settings and writes back what differs from the values
 * loaded. The constructor builds the widgets and loads the delimiters and the interval from the
 * preferences; setConfig() has to follow before exec() to load the port and the serial parameters
 * from the plugin's node. The loaded values stay in the m_open members, and onOkay() compares the
 * widgets with them to decide which groups to write. settingsChanged() then tells the caller
 * whether anything was.
 */
#include "plugins/SerialDataInput/SerialDataInputDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/RecordCutter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstdint>

namespace {

// The decoded delimiters hold at most this many bytes.
constexpr int kDelimiterBytes = CRecordCutter::kDelimiterSize;
// The order of these keys is shared with kSerialDefaults, m_openSerial and both combos arrays; a
// change of order has to be made in all of them.
const char* const kSerialKeys[4] = {"Baud rate", "Data bits", "Parity", "Stop bits"};
// These are combo box indexes, not values: 2, 3, 0, 0 select 9600 baud, 8 data bits, no parity and
// 1 stop bit.
constexpr int kSerialDefaults[4] = {2, 3, 0, 0};

// Whether the delimiter text stands for more bytes than the thread holds.
bool TooLong(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // A scratch buffer: only the truncated flag matters. The text is decoded rather than measured,
    // because its length need not equal the number of bytes it stands for.
    std::uint8_t decoded[kDelimiterBytes];
    bool truncated = false;
    CRecordCutter::DecodeDelimiter(bytes.constData(), static_cast<int>(bytes.size()), decoded, kDelimiterBytes,
                                   &truncated);
    return truncated;
}

} // namespace

CSerialDataInputDialog::CSerialDataInputDialog(QWidget* parent)
    : CBaseDialog(parent, "CSerialDataInputDialog", true)
{
    setFixedSize(640, 480);
    move(0, 0);
    FormWidgets::Label(this, QString(), "portLabel", QRect(20, 42, 170, 35));
    // The empty items reserve the rows that languageChange() fills in. The row number is also the
    // port number stored in the node, so the order must stay.
    m_pPort = Combo("portNumber", QRect(20, 90, 160, 48), {QString(), QString()});
    FormWidgets::Label(this, QString(), "textLabelBaudRate", QRect(275, 42, 200, 35));
    m_pBaud = Combo("comboBoxBaudRate", QRect(485, 42, 120, 35), {"2400", "4800", "9600", "19200", "38400", "57600"});
    FormWidgets::Label(this, QString(), "textLabelParity", QRect(275, 82, 200, 35));
    m_pParity = Combo("comboBoxParity", QRect(485, 82, 120, 35), {QString(), QString(), QString()});
    FormWidgets::Label(this, QString(), "textLabelDataBits", QRect(275, 122, 200, 35));
    m_pDataBits = Combo("comboBoxDataBits", QRect(485, 122, 120, 35), {"5", "6", "7", "8"});
    FormWidgets::Label(this, QString(), "textLabelStopBits", QRect(275, 162, 200, 35));
    m_pStopBits = Combo("comboBoxStopBits", QRect(485, 162, 120, 35), {"1", "1.5", "2"});
    FormWidgets::Label(this, QString(), "textLabelPrefix", QRect(25, 242, 120, 35));
    FormWidgets::Label(this, QString(), "textLabelSuffix", QRect(25, 282, 120, 35));
    FormWidgets::Label(this, QString(), "textLabelLogInterval", QRect(25, 322, 130, 35));
    // Makes a named and positioned label for an edit field to attach to; the form is its parent
    // and deletes it.
    auto placeholder = [this](const char* name, const QRect& geometry) {
        auto* widget = new QLabel(this);
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        return widget;
    };
    m_pPrefix = new CLineEditX(this, "prefixField", tr("Edit prefix"));
    m_pPrefix->Attach(placeholder("lineEditPrefix", QRect(185, 242, 420, 36)), eTextWithBackslash, 0, 0);
    m_pPrefix->SetAllowEmpty(true);
    m_pSuffix = new CLineEditX(this, "suffixField", tr("Edit suffix"));
    m_pSuffix->Attach(placeholder("lineEditSuffix", QRect(185, 282, 420, 36)), eTextWithBackslash, 0, 0);
    m_pSuffix->SetAllowEmpty(true);
    m_pInterval = new CLineEditX(this, "logIntervalField", tr("Edit log interval"));
    m_pInterval->Attach(placeholder("lineEditLogInterval", QRect(185, 322, 80, 36)), eSeconds, 0, 0);
    m_pInterval->SetRange(0, 3600);
    m_pError = FormWidgets::Label(this, QString(), "delimiterError", QRect(185, 362, 420, 40));
    m_pError->setWordWrap(true);
    m_pError->hide();
    QPushButton* ok = FormWidgets::Button(this, QString(), "buttonOK", QRect(500, 420, 128, 48));
    QPushButton* cancel = FormWidgets::Button(this, QString(), "buttonCancel", QRect(10, 420, 128, 48));
    connect(ok, &QPushButton::clicked, this, &CSerialDataInputDialog::onOkay);
    connect(cancel, &QPushButton::clicked, this, &CSerialDataInputDialog::onCancel);
    // Has to come after every widget is made: languageChange() finds the labels and buttons by
    // object name and writes to them directly.
    languageChange();
    // Without preferences the members' own defaults are shown: empty delimiters and 60 seconds.
    if (g_pPreferences) {
        m_openPrefix = g_pPreferences->m_remoteInputPrefix.ToQString();
        m_openSuffix = g_pPreferences->m_remoteInputSuffix.ToQString();
        m_openInterval = g_pPreferences->m_remoteInputInterval.Get();
    }
    m_pPrefix->SetString(m_openPrefix);
    m_pSuffix->SetString(m_openSuffix);
    m_pInterval->SetDouble(m_openInterval, 0);
}

QComboBox* CSerialDataInputDialog::Combo(const char* name, const QRect& geometry, const QStringList& items)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    combo->setGeometry(geometry);
    combo->setFont(kFontHelvetica16);
    combo->addItems(items);
    return combo;
}

// Can run again while the form is open: item texts are replaced in place, so the selected indexes
// stay. The names looked up must match those given in the constructor.
void CSerialDataInputDialog::languageChange()
{
    SetTitle(tr("Serial Data Input"));
    findChild<QLabel*>("portLabel")->setText(tr("Port"));
    m_pPort->setItemText(0, tr("P4 Controller"));
    m_pPort->setItemText(1, tr("P5 Extension"));
    findChild<QLabel*>("textLabelBaudRate")->setText(tr("Baud rate"));
    findChild<QLabel*>("textLabelParity")->setText(tr("Parity"));
    m_pParity->setItemText(0, tr("None"));
    m_pParity->setItemText(1, tr("Odd"));
    m_pParity->setItemText(2, tr("Even"));
    findChild<QLabel*>("textLabelDataBits")->setText(tr("Data bits"));
    findChild<QLabel*>("textLabelStopBits")->setText(tr("Stop bits"));
    findChild<QLabel*>("textLabelPrefix")->setText(tr("Prefix"));
    findChild<QLabel*>("textLabelSuffix")->setText(tr("Suffix"));
    findChild<QLabel*>("textLabelLogInterval")->setText(tr("Log Interval"));
    findChild<QPushButton*>("buttonOK")->setText(tr("OK"));
    findChild<QPushButton*>("buttonCancel")->setText(tr("Cancel"));
}

void CSerialDataInputDialog::setConfig(ConfigItem* node)
{
    // The node is kept, not copied, so it must live until the form is done. With a null node the
    // port and serial parameters are neither loaded nor saved, while the delimiters and the
    // interval still are.
    m_pNode = node;
    if (!node)
        return;
    m_openPort = node->getInt("port", 1);
    // Every number but 0 shows as the second port. m_openPort keeps the number as stored, so a 5
    // shows as index 1 and OK then replaces it with 1.
    m_pPort->setCurrentIndex(m_openPort == 0 ? 0 : 1);
    QComboBox* combos[4] = {m_pBaud, m_pDataBits, m_pParity, m_pStopBits};
    for (int i = 0; i < 4; ++i) {
        m_openSerial[i] = node->getInt(kSerialKeys[i], kSerialDefaults[i]);
        // An index outside the list shows the default instead: a stored baud rate of 9 selects
        // index 2, 9600. m_openSerial keeps the 9, so onOkay() sees a difference and stores the
        // index shown.
        combos[i]->setCurrentIndex(m_openSerial[i] >= 0 && m_openSerial[i] < combos[i]->count() ? m_openSerial[i]
                                                                                              : kSerialDefaults[i]);
    }
}

void CSerialDataInputDialog::onOkay()
{
    const QString prefix = m_pPrefix->GetString();
    const QString suffix = m_pSuffix->GetString();
    // The thread holds 256 bytes of each delimiter: a longer one is refused
    // here rather than cut silently.
    if (TooLong(prefix) || TooLong(suffix)) {
        m_pError->setText(tr("A delimiter may stand for at most %1 bytes.").arg(kDelimiterBytes));
        m_pError->show();
        // Leaves before anything is written: the node and the preferences stay as they were, and
        // the form stays open for a correction.
        return;
    }
    bool changed = false;
    if (m_pNode) {
        const int port = m_pPort->currentIndex();
        if (port != m_openPort) {
            m_pNode->setInt("port", port);
            changed = true;
        }
        QComboBox* combos[4] = {m_pBaud, m_pDataBits, m_pParity, m_pStopBits};
        bool serialChanged = false;
        for (int i = 0; i < 4; ++i)
            serialChanged = serialChanged || combos[i]->currentIndex() != m_openSerial[i];
        // The four parameters are written as a set: when only the parity differs, the other three
        // are stored with it.
        if (serialChanged) {
            for (int i = 0; i < 4; ++i)
                m_pNode->getItem(kSerialKeys[i], true)->setIntValue(combos[i]->currentIndex());
            changed = true;
        }
    }
    // The cast drops a fraction, so 59.9 would count as 59 both in the comparison and in what is
    // stored.
    const int interval = static_cast<int>(m_pInterval->GetDouble());
    if (g_pPreferences && (prefix != m_openPrefix || suffix != m_openSuffix || interval != m_openInterval)) {
        g_pPreferences->m_remoteInputPrefix.Set(prefix.toStdString());
        g_pPreferences->m_remoteInputSuffix.Set(suffix.toStdString());
        g_pPreferences->m_remoteInputInterval.Set(interval);
        changed = true;
    }
    m_changed = changed;
    accept();
}

void CSerialDataInputDialog::onCancel()
{
    // There is nothing to undo, since the edits live in the widgets until onOkay() writes them.
    m_changed = false;
    reject();
}
