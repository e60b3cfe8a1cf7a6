/*
 * Prepares a mounted host card for tests that open fields, and gives them path and tool helpers.
 * SetUp lets CardTest mount the card first, then builds the table columns and clears the plane
 * origin and the hooks held in CEventRecord and CField. Those are shared by the whole process, so
 * TearDown clears the hooks again before the card goes away.
 */
#ifndef TESTS_FIELD_FIELDTESTSUPPORT_H
#define TESTS_FIELD_FIELDTESTSUPPORT_H

// A mounted host card with the field tables' columns built, and helpers to
// look at the files a field leaves on it.

#include "Files/DbaseTestSupport.h"

#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QDir>
#include <QFileInfo>

class FieldCardTest : public CardTest
{
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        InitDbfFieldDefinitions();
        FPL_ltp_clear_origin();
        CEventRecord::SetCoverageSource(nullptr);
        CEventRecord::SetMaterialStoreSource(nullptr);
        CEventRecord::SetImplementNameSource(nullptr);
        CField::SetReceiverRtkQuery(nullptr);
        CField::SetFieldChooser(nullptr);
    }
    void TearDown() override
    {
        CEventRecord::SetCoverageSource(nullptr);
        CEventRecord::SetMaterialStoreSource(nullptr);
        CEventRecord::SetImplementNameSource(nullptr);
        CField::SetReceiverRtkQuery(nullptr);
        CField::SetFieldChooser(nullptr);
        CardTest::TearDown();
    }

    static std::string DataPath(const std::string& rest)
    {
        return CField::DataRoot().toStdString() + "/" + rest;
    }
    static bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }
    static void MakeDirs(const std::string& path) { QDir().mkpath(QString::fromStdString(path)); }
    static bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }
    // Drops RunTool's result: an absent program or one running over a minute gives empty text, so
    // ask HaveTool first where that matters.
    static QString Tool(const QString& program, const QStringList& arguments)
    {
        QString out;
        RunTool(program, arguments, out);
        return out;
    }
};

#endif
