/*
 * Shows the stored fault entries in a fixed-size form and lets the operator empty the log after a
 * question. The constructor builds the widgets, sets their texts, connects the buttons and fills
 * the list last, and the list is not read again while the form is open. Clearing changes the log
 * first and the widgets after it, so both stay in step.
 */
#include "plugins/PDControl/KeltoErrorHistory.h"

#include "plugins/PDControl/KeltoPlugin.h"

#include "core/GUI/MessageBox.h"
#include "platform/Paths.h"
#include "utilities/FaultLogFile.h"

#include <QCoreApplication>
#include <QFont>
#include <QListWidget>
#include <QPushButton>

namespace {

// Texts are looked up under the context KeltoErrorHistory, so translations have to be filed under
// that name.
QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoErrorHistory", text);
}

} // namespace

KeltoErrorHistory::KeltoErrorHistory(QWidget* parent, const char* name, CKeltoPlugin* plugin)
    : CBaseDialog(parent, name ? name : "KeltoErrorHistory", false), m_pPlugin(plugin)
{
    setFixedSize(640, 480);
    errorHistoryList = new QListWidget(this);
    errorHistoryList->setObjectName("errorHistoryList");
    errorHistoryList->setGeometry(11, 40, 616, 360);
    errorHistoryList->setSelectionMode(QAbstractItemView::NoSelection);
    doneButton = new QPushButton(this);
    doneButton->setObjectName("doneButton");
    doneButton->setDefault(true);
    clearButton = new QPushButton(this);
    clearButton->setObjectName("clearButton");
    clearButton->setGeometry(10, 416, 140, 50);
    // Sets texts on both buttons, so it has to come after they are created.
    languageChange();
    connect(doneButton, &QPushButton::clicked, this, &KeltoErrorHistory::onDoneClick);
    connect(clearButton, &QPushButton::clicked, this, &KeltoErrorHistory::onClearClick);
    fillList();
}

void KeltoErrorHistory::languageChange()
{
    setWindowTitle(Tr("KeltoErrorHistory"));
    doneButton->setText(Tr("Done"));
    clearButton->setText(Tr("Clear"));
}

// Appends to the list without clearing it, so a second call would show the entries twice.
void KeltoErrorHistory::fillList()
{
    SetTitle("Multi-Application Control Fault Log");
    doneButton->setGeometry(500, 420, 128, 48);
    QFont font("helvetica");
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    doneButton->setFont(font);
    doneButton->setText(Tr("OK"));

    // The plugin reads the file under its fault-log lock, so the list never
    // sees the file half rewritten by a new entry.
    const QList<SFaultLogEntry> entries =
        m_pPlugin ? m_pPlugin->ReadFaultLogFile() : CFaultLogFile(Platform::Path(CKeltoPlugin::kFaultLogPath)).GetEntries();
    QStringList lines;
    lines.reserve(entries.size());
    // The signed index lets the loop run down to 0 and end at -1; an empty log starts at -1 and
    // adds nothing.
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        lines << entries[i].m_time.toString(Qt::TextDate) + " - " + entries[i].m_text;
    errorHistoryList->addItems(lines);
    if (errorHistoryList->count() == 0)
        clearButton->setEnabled(false);
}

void KeltoErrorHistory::onDoneClick()
{
    accept();
}

void KeltoErrorHistory::onClearClick()
{
    const int answer = CMessageBox::Question(this, Tr("Are you sure you want to clear the fault log?"),
                                             CMessageBox::eYes, CMessageBox::eNo);
    if (answer != CMessageBox::eYes)
        return;
    // The list is emptied only after the plugin reports success, so a failed clear leaves the
    // entries on screen behind the warning.
    if (m_pPlugin && m_pPlugin->ClearFaultLog()) {
        errorHistoryList->clear();
        clearButton->setEnabled(false);
        return;
    }
    CMessageBox::Warning(this, Tr("Error removing fault log. The log has not been removed or was not found."),
                         CMessageBox::eOk);
}
