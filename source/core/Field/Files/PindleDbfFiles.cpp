/*
 * Holds the columns of the field summary table in one static list to which every
 * CFieldSummaryDbfFile object points, so InitLayerDbfFieldDefinitions has to fill it before a
 * table is opened.
 */
#include "core/Field/Files/PindleDbfFiles.h"

#include "utilities/ProgramLog.h"

CDbfFieldDefinitions CFieldSummaryDbfFile::m_FieldDefinitions;

void InitLayerDbfFieldDefinitions()
{
    typedef CFieldSummaryDbfFile T;
    CDbfFieldDefinitions& m_FieldDefinitions = T::m_FieldDefinitions;
    // Starts from an empty list, so that the count checked at the end covers this call's columns
    // alone.
    m_FieldDefinitions.Clear();
    AddDbfFieldDefinition(m_FieldDefinitions, T::eVersion, "Version", 'C', 8, 0);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eFieldName, "Field Name", 'C', 30, 0);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eStartDate, "Start Date", 'D', 8, 0);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eStartTime, "Start Time", 'C', 10, 0);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eFieldArea, "Field Area", 'N', 10, 4);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eAreaUnits, "Area Units", 'C', 8, 0);
    AddDbfFieldDefinition(m_FieldDefinitions, T::ePerimeter, "Perimeter", 'N', 9, 3);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eABLength, "AB Length", 'N', 9, 3);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eDistUnits, "Dist Units", 'C', 6, 0);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eLineType, "Line Type", 'C', 8, 0);
    AddDbfFieldDefinition(m_FieldDefinitions, T::eProdvArea, "Prodv_Area", 'N', 10, 4);
    const int eNumberOfFields = T::eNumberOfFields;
    // Columns are reached by their EField value, so the list must hold exactly one definition per
    // enumerator, eleven here; adding to one side only trips this check.
    PELVAN_ASSERT(m_FieldDefinitions.size() == eNumberOfFields);
}

CFieldSummaryDbfFile::CFieldSummaryDbfFile() : CDbfFile(&m_FieldDefinitions, false) {}
CFieldSummaryDbfFile::~CFieldSummaryDbfFile() = default;
