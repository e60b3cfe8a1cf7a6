/*
 * Keeps three static records shared by the calibration forms, and reaches them through Of(), which
 * gives null for a selector it does not know.
 */
#include "plugins/Steerline/SteeringNoAutoTracker.h"

#include "core/Bus/SteerlineMessages.h"

CNoAutoTracker::SRecord CNoAutoTracker::s_records[3];

CNoAutoTracker::SRecord* CNoAutoTracker::Of(int selector)
{
    switch (selector) {
    case eSteeringPurposeAny:
        return &s_records[0];
    case eSteeringPurposeVehicle:
        return &s_records[1];
    case eSteeringPurposeImplement:
        return &s_records[2];
    default:
        return nullptr;
    }
}

void CNoAutoTracker::OnStatus(int selector, int code)
{
    // Any is refused as a reporter, because slot 0 is filled only as a copy of the last real
    // report.
    SRecord* own = selector == eSteeringPurposeAny ? nullptr : Of(selector);
    if (!own)
        return;
    own->known = true;
    own->code = code;
    s_records[0] = *own;
}

bool CNoAutoTracker::IsKnown(int selector)
{
    const SRecord* r = Of(selector);
    return r && r->known;
}

int CNoAutoTracker::Code(int selector)
{
    const SRecord* r = Of(selector);
    return r && r->known ? r->code : 0;
}

bool CNoAutoTracker::MayMove(int selector, int* code)
{
    const SRecord* r = Of(selector);
    const bool known = r && r->known;
    if (code)
        *code = known ? r->code : 0;
    // A code of 0 is not enough: Code() also gives 0 for a controller not heard from, so known
    // must hold too.
    return known && r->code == 0;
}

void CNoAutoTracker::Reset()
{
    for (SRecord& r : s_records)
        r = SRecord();
}
