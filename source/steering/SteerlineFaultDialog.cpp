#include "steering/SteerlineFaultDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "steering/SteerlineFaultLog.h"
#include "steering/SteerlineManager.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

CSteerlineFaultDialog::CSteerlineFaultDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CSteerlineFaultDialog", true)
{
    setFixedSize(640, 480);
    LabelActive = FormWidgets::Label(this, tr("Active"), QStringLiteral("LabelActive"), QRect(4, 48, 112, 110));
    listBoxActiveFaults = new QListWidget(this);
    listBoxActiveFaults->setObjectName(QStringLiteral("listBoxActiveFaults"));
    listBoxActiveFaults->setGeometry(120, 48, 515, 110);
    listBoxActiveFaults->setLineWidth(1);
    textLabel2 = FormWidgets::Label(this, QString(), QStringLiteral("textLabel2"), QRect(4, 166, 112, 40));
    listBoxFaultHistory = new QListWidget(this);
    listBoxFaultHistory->setObjectName(QStringLiteral("listBoxFaultHistory"));
    listBoxFaultHistory->setGeometry(120, 166, 515, 245);
    // A fault's line whole, on as many rows as it takes: the driver reads
    // its values at the end without scrolling sideways.
    for (QListWidget* list : {listBoxActiveFaults, listBoxFaultHistory}) {
        list->setWordWrap(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    for (QLabel* label : {LabelActive, textLabel2})
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    buttonClose = FormWidgets::Button(this, QString(), QStringLiteral("buttonClose"), QRect(10, 418, 140, 52));
    buttonRefresh = FormWidgets::Button(this, QString(), QStringLiteral("buttonRefresh"), QRect(165, 418, 140, 52));
    buttonClearHistory =
        FormWidgets::Button(this, QString(), QStringLiteral("buttonClearHistory"), QRect(320, 418, 140, 52));
    buttonCloseClear = FormWidgets::Button(this, QString(), QStringLiteral("buttonCloseClear"), QRect(475, 418, 155, 52));
    languageChange();
    connect(buttonCloseClear, &QPushButton::clicked, this, &CSteerlineFaultDialog::onOKButton);
    connect(buttonClearHistory, &QPushButton::clicked, this, &CSteerlineFaultDialog::onClearHistory);
    connect(buttonClose, &QPushButton::clicked, this, &CSteerlineFaultDialog::onCloseButton);
    connect(buttonRefresh, &QPushButton::clicked, this, &CSteerlineFaultDialog::onRefreshButton);

    SetTitle(windowTitle());
    for (QWidget* widget : std::initializer_list<QWidget*>{LabelActive, textLabel2, buttonClose, buttonRefresh,
                                                           buttonClearHistory, buttonCloseClear})
        widget->setFont(kFontHelvetica16);
    // Tall enough for the two-line captions.
    for (QPushButton* button : {buttonClose, buttonRefresh, buttonClearHistory, buttonCloseClear})
        button->setFixedHeight(52);
    // The time the form was opened, on four lines.
    QString active = tr("Active:|as at|") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMMyy\nhh:mm:ss"));
    active.replace(QLatin1Char('|'), QLatin1Char('\n'));
    LabelActive->setText(active);
    ReinitializeScreenItems();
}

int CSteerlineFaultDialog::Run(int /*controller*/, const QString& serialText)
{
    CSteerlineFaultDialog form;
    form.SetControllerSerialNumberString(serialText);
    return form.exec();
}

void CSteerlineFaultDialog::languageChange()
{
    setWindowTitle(tr("Steerline Faults"));
    textLabel2->setText(tr("History"));
    buttonClose->setText(tr("Cancel"));
    // The longer captions on two lines, clear of their keys' edges.
    buttonRefresh->setText(tr("Refresh\nFault Lists"));
    buttonClearHistory->setText(tr("Clear History"));
    buttonCloseClear->setText(tr("Close && Clear\nFaults"));
}

void CSteerlineFaultDialog::ReinitializeScreenItems()
{
    m_History.clear();
    m_Active.clear();
    listBoxActiveFaults->clear();
    listBoxFaultHistory->clear();
}

void CSteerlineFaultDialog::SetControllerSerialNumberString(QString text)
{
    m_SerialText = text;
    ReinitializeScreenItems();
    RefreshFaultList();
}

QString CSteerlineFaultDialog::ShownLine(QString line)
{
    // The gap the serial number leaves between the controller's name and
    // "F#" closes up, and the report's values, logged with six decimals,
    // lose the zeros that tell nothing: "0.200000" reads "0.2", "0.000000"
    // reads "0". The log keeps its lines as written.
    line.remove(QStringLiteral("\r\n"));
    line = line.simplified();
    static const QRegularExpression value(QStringLiteral("(?<=, )(-?\\d+)\\.(\\d{6})(?=,|$)"));
    QString shown;
    int from = 0;
    for (QRegularExpressionMatchIterator it = value.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString decimals = m.captured(2);
        while (decimals.endsWith('0'))
            decimals.chop(1);
        shown += QStringView(line).mid(from, m.capturedStart() - from);
        shown += m.captured(1);
        if (!decimals.isEmpty())
            shown += '.' + decimals;
        from = m.capturedEnd();
    }
    shown += QStringView(line).mid(from);
    return shown;
}

void CSteerlineFaultDialog::AppendNewestFirst(const QStringList& lines, QListWidget* box)
{
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->isEmpty())
            continue;
        box->addItem(ShownLine(*it));
    }
}

void CSteerlineFaultDialog::AppendUnreadable(const QString& text, QListWidget* box)
{
    // Told in the list itself, set apart in italics: a line the driver
    // reads, not a fault that can be selected or cleared.
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font();
    font.setItalic(true);
    item->setFont(font);
    box->addItem(item);
}

void CSteerlineFaultDialog::RefreshFaultList()
{
    const bool activeRead = CSXFaultLog::GetFaultList(m_Active, m_SerialText, true);
    if (!activeRead)
        CProgramLog::Log(eLogError, "CSteerlineFaultDialog::RefreshFaultList() - GetFaultList() (active) operation failed");
    AppendNewestFirst(m_Active, listBoxActiveFaults);
    if (m_Active.isEmpty()) {
        const int critical = CSteerlineManager::CurrentFaultNumber();
        if (critical > 0)
            listBoxActiveFaults->addItem(tr("Critical Fault %1").arg(critical));
    }
    const bool activeLines = listBoxActiveFaults->count() > 0;
    if (!activeRead)
        AppendUnreadable(tr("The active faults could not be read."), listBoxActiveFaults);
    // No history is an empty list; only a log that cannot be read is a
    // failure, and the driver is told so.
    if (!CSXFaultLog::GetFaultList(m_History, m_SerialText, false)) {
        CProgramLog::Log(eLogError,
                         "CSteerlineFaultDialog::RefreshFaultList() - GetFaultList() (history) operation failed");
        AppendUnreadable(tr("The fault history could not be read."), listBoxFaultHistory);
    }
    AppendNewestFirst(m_History, listBoxFaultHistory);
    buttonClearHistory->setEnabled(!m_History.isEmpty() && GuiServices::IsAdminMode() &&
                                   GuiServices::ExternalCardReady());
    buttonCloseClear->setEnabled(activeLines);
}

void CSteerlineFaultDialog::onOKButton()
{
    // The critical fault line alone is cleared like any logged fault: only a
    // form that lists no active fault closes without asking.
    if (!buttonCloseClear->isEnabled()) {
        reject();
        return;
    }
    const int answer = CMessageBox::Warning(nullptr,
                                            tr("All active faults on the Steerline controller will now be cleared.") +
                                                "\n" + tr("Do you want to continue?"),
                                            CMessageBox::eOk, CMessageBox::eCancel);
    if (answer == CMessageBox::eOk)
        accept();
    else
        reject();
}

void CSteerlineFaultDialog::onCloseButton()
{
    reject();
}

void CSteerlineFaultDialog::onClearHistory()
{
    const int answer = CMessageBox::Warning(nullptr,
                                            tr("The Steerline controller fault history will now be cleared. ") + "\n" +
                                                tr("Do you want to continue?"),
                                            CMessageBox::eOk, CMessageBox::eCancel);
    if (answer != CMessageBox::eOk)
        return;
    if (!CSXFaultLog::ClearFaultHistory(m_SerialText))
        CProgramLog::Log(eLogError, "CSteerlineFaultDialog::onClearHistory - ClearFaultHistory operation failed");
    ReinitializeScreenItems();
    RefreshFaultList();
}

void CSteerlineFaultDialog::onRefreshButton()
{
    ReinitializeScreenItems();
    RefreshFaultList();
}
