/*
 * Edits the program log threshold and the swath point preference through two combo boxes. The
 * constructor fills both from the current values, and nothing is written until OK, which stores
 * both and closes the form; Cancel closes it without storing. The level box's index links the two
 * ends: the constructor subtracts the lowest level from the threshold and OK adds it back.
 */
#include "plugins/System/AdvancedSystemDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

CAdvancedSystemDialog::CAdvancedSystemDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CAdvancedSystemDialog", true)
{
    setFixedSize(640, 480);
    m_pLogLevelLabel = FormWidgets::Label(this, QString(), QStringLiteral("textLabelLogLevel"), QRect(30, 60, 240, 40));
    m_pLogLevel = FormWidgets::Placed<QComboBox>(this, QStringLiteral("comboLogLevel"), QRect(280, 60, 201, 41));
    m_pSwathPointsLabel =
        FormWidgets::Label(this, QString(), QStringLiteral("textLabelSwathPoints"), QRect(30, 131, 240, 40));
    m_pSwathPoints = FormWidgets::Placed<QComboBox>(this, QStringLiteral("comboSwathPoints"), QRect(280, 130, 201, 41));
    m_pCancel = FormWidgets::Button(this, QString(), QStringLiteral("buttonCancel"), QRect(10, 420, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), QStringLiteral("buttonOK"), QRect(500, 420, 128, 48));
    for (QWidget* widget : std::initializer_list<QWidget*>{m_pLogLevelLabel, m_pLogLevel, m_pSwathPointsLabel,
                                                           m_pSwathPoints, m_pCancel, m_pOk})
        widget->setFont(kFontHelvetica16);
    // The labels and buttons were created with empty text and get their first captions here. The
    // call uses their pointers unchecked, so it has to follow their creation.
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &CAdvancedSystemDialog::buttonOK_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &CAdvancedSystemDialog::buttonCancel_clicked);

    SetTitle(tr("Advanced System Configuration"));
    m_pSwathPoints->clear();
    m_pSwathPoints->addItems({tr("Visible"), tr("Hidden")});
    // Without preferences the box shows Hidden. The order of the two entries matters, because OK
    // reads index 0 as visible.
    const bool plot = g_pPreferences && g_pPreferences->m_plotSwathPoints.Get();
    m_pSwathPoints->setCurrentIndex(plot ? 0 : 1);
    m_pLogLevel->clear();
    for (int k = 0; k < kLevels; ++k)
        m_pLogLevel->addItem(QString::number(k + 1));
    const int threshold = CProgramLog::GetLogLevel();
    // A threshold of 8 selects index 2, shown as "3". One outside the range has no entry, so the
    // box shows "1" and OK then stores the lowest level.
    if (threshold >= kLowestLevel && threshold < kLowestLevel + kLevels)
        m_pLogLevel->setCurrentIndex(threshold - kLowestLevel);
    else
        m_pLogLevel->setCurrentIndex(0);
}

void CAdvancedSystemDialog::languageChange()
{
    setWindowTitle(tr("Advanced System Configuration"));
    m_pLogLevelLabel->setText(tr("Diagnostics Level"));
    m_pSwathPointsLabel->setText(tr("Swath Control Points"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
    m_pOk->setShortcut(QKeySequence(tr("Ctrl+V")));
}

void CAdvancedSystemDialog::buttonOK_clicked()
{
    if (g_pPreferences)
        g_pPreferences->m_plotSwathPoints.Set(m_pSwathPoints->currentIndex() == 0);
    // The index is -1 when nothing is selected; the clamp turns that into the lowest level.
    const int k = std::max(0, m_pLogLevel->currentIndex());
    // Logged only on a change and before the new threshold is set. The message gives the number
    // shown in the box: threshold 9 is logged as 4.
    if (CProgramLog::GetLogLevel() != k + kLowestLevel)
        CProgramLog::Log(8, "Logging Level: %d", k + 1);
    CProgramLog::SetLogLevel(k + kLowestLevel);
    accept();
}

void CAdvancedSystemDialog::buttonCancel_clicked()
{
    reject();
}
