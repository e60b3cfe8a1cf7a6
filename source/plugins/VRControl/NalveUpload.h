#ifndef PLUGINS_VRCONTROL_NALVEUPLOAD_H
#define PLUGINS_VRCONTROL_NALVEUPLOAD_H

// What the firmware upload window needs of the boom-controller driver: the
// flag that makes the driver leave the controller alone while an upload
// runs. Header only, so the window (below the drivers' library) reaches it
// by a cross cast from the controller it finds by name.

#include <atomic>

class INalveUpload
{
public:
    virtual ~INalveUpload() = default;
    // Any thread.
    virtual void SetUploading(bool uploading) { m_uploading.store(uploading); }
    bool IsUploading() const { return m_uploading.load(); }

protected:
    std::atomic<bool> m_uploading{false};
};

#endif
