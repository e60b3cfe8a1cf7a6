#ifndef PLUGINS_VRCONTROL_VRNALVE_H
#define PLUGINS_VRCONTROL_VRNALVE_H

// The Swiftarm boom-controller driver. For now only what a firmware upload
// needs of it: the upload flag, set by the upload window before it starts a
// boom-controller upload (the driver leaves the controller alone while it is
// set), and the driver's re-initialisation, which clears it. The rate
// control itself (sections, rates, the controller's messages) comes with
// rate control.

#include <atomic>

class CVRNalve
{
public:
    CVRNalve() = default;
    virtual ~CVRNalve() = default;
    CVRNalve(const CVRNalve&) = delete;
    CVRNalve& operator=(const CVRNalve&) = delete;

    // Any thread.
    void SetUploading(bool uploading) { m_uploading.store(uploading); }
    bool IsUploading() const { return m_uploading.load(); }

    // Re-initialisation: settings read again, the upload flag cleared.
    virtual bool Init();

private:
    std::atomic<bool> m_uploading{false};
};

#endif
