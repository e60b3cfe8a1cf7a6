/*
 * Lets the operator pick one name from a list and hands it back. Choose fills a form through
 * SetDesignList and blocks in exec. Meanwhile a row change stores the row's text in m_selected and
 * enables OK, and the stored text is read once the form is accepted.
 */
#include "plugins/GDControl/SelectDesignDialog.h"

#include "plugins/GDControl/GDFormLayout.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using GDFormLayout::Placed;

CSelectDesignDialog::CSelectDesignDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    resize(640, 480);
    const int top = kTitleHeight + 10;
    labelBlurb = Placed(new QLabel(this), "labelBlurb", QRect(330, top, 300, 160));
    labelBlurb->setWordWrap(true);
    labelBlurb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelDesigns = Placed(new QLabel(this), "labelDesigns", QRect(10, top, 300, 28));
    listBoxAvailableDesigns =
        Placed(new QListWidget(this), "listBoxAvailableDesigns", QRect(10, top + 30, 310, 340));
    // Taking the focus as the form shows would make the first design
    // current, chosen and OK enabled, with nothing highlighted: the
    // driver's touch chooses.
    listBoxAvailableDesigns->setFocusPolicy(Qt::NoFocus);
    pushButtonCancel = Placed(new QPushButton(this), "pushButtonCancel", QRect(10, 420, 256, 50));
    pushButtonOK = Placed(new QPushButton(this), "pushButtonOK", QRect(502, 420, 128, 50));
    connect(pushButtonOK, &QPushButton::clicked, this, &CSelectDesignDialog::pushButtonOK_clicked);
    connect(pushButtonCancel, &QPushButton::clicked, this, &CSelectDesignDialog::pushButtonCancel_clicked);
    connect(listBoxAvailableDesigns, &QListWidget::currentRowChanged, this,
            &CSelectDesignDialog::listBoxAvailableDesigns_highlighted);
    // Sets the window title that SetTitle reads on the next line, so it has to run first.
    languageChange();
    SetTitle(windowTitle());
    // Only the highlight handler enables OK again, so the form cannot be accepted through the
    // button before a row was chosen.
    pushButtonOK->setEnabled(false);
}

void CSelectDesignDialog::languageChange()
{
    setWindowTitle(tr("Select Design"));
    labelBlurb->setText(tr("Highlight the design to use with this field. ") + "\n\n" +
                        tr("Press OK to load the selected design."));
    labelDesigns->setText(tr("Available Designs"));
    pushButtonCancel->setText(tr("No Design"));
    pushButtonOK->setText(tr("OK"));
}

void CSelectDesignDialog::SetDesignList(const QStringList& names)
{
    // Nothing is chosen for the operator: OK waits for a highlight.
    listBoxAvailableDesigns->blockSignals(true);
    // With signals on, a current row set while filling would reach the highlight handler and count
    // as a choice. Names are appended, so a second call extends the list.
    listBoxAvailableDesigns->addItems(names);
    listBoxAvailableDesigns->setCurrentRow(-1);
    listBoxAvailableDesigns->clearSelection();
    listBoxAvailableDesigns->blockSignals(false);
    listBoxAvailableDesigns->scrollToTop();
}

void CSelectDesignDialog::listBoxAvailableDesigns_highlighted(int row)
{
    // Qt reports row -1 when no row is current; the earlier choice then stays.
    const QListWidgetItem* item = row >= 0 ? listBoxAvailableDesigns->item(row) : nullptr;
    if (!item)
        return;
    m_selected = item->text();
    pushButtonOK->setEnabled(true);
}

void CSelectDesignDialog::pushButtonOK_clicked()
{
    accept();
}

void CSelectDesignDialog::pushButtonCancel_clicked()
{
    reject();
}

bool CSelectDesignDialog::Choose(const QStringList& names, QString& chosen)
{
    // With no names the form is not shown at all.
    if (names.isEmpty())
        return false;
    CSelectDesignDialog form;
    form.SetDesignList(names);
    // An empty name counts as no choice; chosen is written only on success.
    if (form.exec() != QDialog::Accepted || form.GetSelectedDesign().isEmpty())
        return false;
    chosen = form.GetSelectedDesign();
    return true;
}
