#ifndef CORE_FIELD_FILES_PINDLEDBFFILES_H
#define CORE_FIELD_FILES_PINDLEDBFFILES_H

// The field summary table: the attribute table beside the line files that
// are imported as A-B lines, one record per line.

#include "core/Field/Files/DbfFile.h"

// Builds the column list; called once at start-up after the field data
// column lists (InitDbfFieldDefinitions).
void InitLayerDbfFieldDefinitions();

class CFieldSummaryDbfFile : public CDbfFile
{
public:
    enum EField {
        eVersion, eFieldName, eStartDate, eStartTime, eFieldArea, eAreaUnits, ePerimeter, eABLength, eDistUnits,
        eLineType, eProdvArea, eNumberOfFields
    };
    static CDbfFieldDefinitions m_FieldDefinitions;

    CFieldSummaryDbfFile();
    ~CFieldSummaryDbfFile() override;
};

#endif
