#ifndef TESTS_PLUGINS_PDCONTROL_KELTOROWPAGES_H
#define TESTS_PLUGINS_PDCONTROL_KELTOROWPAGES_H

// The product-control run page and row page side by side in one 640 x 480
// window, bound to a manager, for the tests and the benchmark of row bursts.

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoRunPage.h"

#include <QWidget>

struct SKeltoRowPages
{
    // The manager's module 0 is given the rows before the pages are bound.
    explicit SKeltoRowPages(CKelto& kelto, int rows) : runPage(&top), rowPage(&top)
    {
        kelto.GetModuleRecord(0)->SetType(1);
        kelto.GetModuleRecord(0)->SetRowCount(rows);
        top.resize(640, 480);
        rowPage.setGeometry(0, 220, 343, 94);
        runPage.Configure(&kelto);
        rowPage.Configure(&kelto);
    }

    QWidget top;
    CKeltoRunPage runPage;
    CKeltoRowPage rowPage;
};

#endif
