#ifndef CORE_GUIDANCE_GPSCORRECTIONTYPE_H
#define CORE_GUIDANCE_GPSCORRECTIONTYPE_H

// The correction types a receiver is configured for: the codes of the
// "selected_correction_type" setting, of the receiver configuration record
// (SGPSConfigurationInfo) and of the quality classification.

enum ECorrectionType {
    eCorrectionNone = 0,
    eCorrectionAuto = 1, // autonomous
    eCorrectionWAAS = 2,
    eCorrectionBeacon = 3,
    eCorrectionOmniSTARVBS = 4,
    eCorrectionThales = 5,
    eCorrectionExternalRTCM = 6,
    eCorrectionOmniSTARHPXP = 7,
    eCorrectionRTK = 8,
    eCorrectionOmniSTARHPXPVBS = 9,
};

#endif
