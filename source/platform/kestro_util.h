#ifndef PLATFORM_KESTRO_UTIL_H
#define PLATFORM_KESTRO_UTIL_H

// Board support calls of the display board (backlight, CAN output drivers,
// data-card door, power monitor, digital input 1 and output 0, USB selector).
// Each returns 0 on success and a non-zero error code otherwise; the status
// calls fill their word only on success.
//
// This file is our own statement of the calls the display makes. On a
// development host they are backed by the in-memory board state below,
// which tests set.

#ifdef __cplusplus
extern "C" {
#endif

int ox_kestro_initialize(void);
int ox_kestro_close(void);
int ox_kestro_out0_set_low(void);
int ox_kestro_out0_set_high(void);
int ox_kestro_backlight_enable(void);
int ox_kestro_CANA_output_disable(void);
int ox_kestro_CANB_output_disable(void);
int ox_kestro_usb_ndb_select_disable(void);
// bit 0 set while the card door is open, bit 1 set while a card is present
int ox_kestro_card_door_status(int* status);
// bit 0 set when power-down is requested; bits 8 and 9 clear while external power is on
int ox_kestro_power_status(int* status);
// bit 0: level of digital input 1
int ox_kestro_input1(int* status);
// The backlight's brightness, 0 (darkest) to 255; get fills level only on success.
int ox_kestro_backlight_level_get(int* level);
int ox_kestro_backlight_level_set(int level);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Host form of the board: the state the calls above report and the outputs
// they have driven. Every member is safe to use from any thread.
namespace KestroHost {

struct Outputs {
    bool initialised;
    bool backlightOn;
    bool out0Low;
    bool canAOutputDisabled;
    bool canBOutputDisabled;
    bool usbSelectDisabled;
};

void Reset();                         // card present, door shut, external power on, input low
void SetInitializeResult(int code);   // what ox_kestro_initialize returns
void SetCardDoorOpen(bool open);
void SetCardPresent(bool present);
bool IsCardPresent();
bool IsCardDoorOpen();
void SetPowerDownRequested(bool requested);
void SetExternalPower(bool on);
void SetInput1(bool high);
// A non-zero code makes the status calls fail with it (0 restores them).
void SetStatusError(int code);
Outputs GetOutputs();
// Digital output 0: its level (low after Reset) and how many times either
// of its two calls was made since Reset.
bool IsOut0High();
int GetOut0WriteCount();
// The brightness the board reports and was last set to (128 after Reset).
void SetBacklightLevel(int level);
int GetBacklightLevel();
// A non-zero code makes the two backlight-level calls fail with it; a failed
// set leaves the level unchanged.
void SetBacklightError(int code);

} // namespace KestroHost
#endif

#endif
