/*
 * Reads the sensor's identity from the parameter record, then loops: it checks under sysfs that
 * the sensor and, when required, the receiver are plugged in, and tries to open the sensor.
 * Another camera may be offered once on the way. The check ends either ready or stopped with one
 * message. A sensor that opens under another name is opened once more when the UVC driver is
 * bound. Otherwise the driver setup reports how far the package is installed, and installation
 * runs only after the user agrees. The local `identity` is shared by the loop and the camera
 * offer, which may replace it before the next look.
 */
#include "capture/sensor_startup_check.h"

#include <vector>

#include "capture/camera_offers.h"
#include "capture/device_access_advice.h"
#include "capture/device_presence.h"

namespace zp {

namespace {

// NotTaken lets the caller report the sensor missing. Taken makes it look again for the new
// identity. SaveFailed ends start-up without a further message, since the save hook has already
// spoken.
enum class Offer { NotTaken, Taken, SaveFailed };

// The cameras present other than the sensor, offered to the user; a chosen one is saved and
// becomes `identity`.
Offer OfferOtherCamera(SensorCapture& engine, CaptureMessages& messages, const SaveSensorIdentity& save,
                       SensorIdentity& identity) {
    std::vector<VideoDeviceInfo> devices;
    // A failed enumeration counts as no offer, so the caller goes on to the sensor-not-found
    // message.
    if (engine.Backend().EnumerateDevices(devices) != kBackendOk) return Offer::NotTaken;
    const std::vector<CameraOffer> offers = CamerasOtherThan(devices, identity.vidPid);
    if (offers.empty()) return Offer::NotTaken;
    std::vector<std::string> labels;
    for (const CameraOffer& offer : offers) labels.push_back(OfferLabel(offer));
    const int32_t chosen = messages.ChooseCamera(labels);
    // A negative choice or one at or past offers.size() counts as declining.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= offers.size()) return Offer::NotTaken;
    const SensorIdentity next = IdentityForCamera(offers[static_cast<std::size_t>(chosen)], identity);
    // `identity` changes only after the save succeeded, so a failed save leaves the loop looking
    // for the camera the record still names.
    if (!save(next)) return Offer::SaveFailed;
    identity = next;
    return Offer::Taken;
}

}  // namespace

bool SensorStartupCheck(SensorCapture& engine, const ParamRecord& record, const DriverSetupPaths& paths,
                        CaptureMessages& messages, std::chrono::milliseconds releaseWait,
                        bool receiverRequired, const SaveSensorIdentity& saveIdentity, bool* missing) {
    SensorIdentity identity = SensorIdentityFromRecord(record);
    if (missing != nullptr) *missing = false;
    // Another camera is offered once, before the sensor is declared missing.
    bool offered = !saveIdentity;
    // Returns true when the loop should look again. With `missing` given it only sets the flag,
    // and never offers or shows anything. Without a save hook `offered` starts true, so the fatal
    // message follows at once.
    const auto sensorMissing = [&]() {
        if (missing != nullptr) {
            *missing = true;
            return false;
        }
        // The offer runs at most once per call; a second absence after a taken offer falls through
        // to the fatal message.
        if (!offered) {
            offered = true;
            switch (OfferOtherCamera(engine, messages, saveIdentity, identity)) {
            case Offer::Taken: return true;  // look again, for the chosen camera
            case Offer::SaveFailed: return false;
            case Offer::NotTaken: break;
            }
        }
        messages.ShowFatal(kMsgSensorNotFound);
        return false;
    };

    int32_t opened = kSensorNotFound;
    for (;;) {
        int32_t listError = 0;
        // Each pass checks presence for the current identity, which a taken offer may have
        // replaced.
        switch (CheckDevicePresence(paths.sysfsRoot, identity.vidPid, listError)) {
        case kPresenceListUnavailable: messages.ShowSystemError(listError); return false;
        case kPresenceNeither:
        case kPresenceDongleOnly:
            // A receiver alone counts as a missing sensor; continue repeats the presence check for
            // the chosen camera.
            if (sensorMissing()) continue;
            return false;
        case kPresenceSensorOnly:
            // Without a required receiver, the sensor alone is enough to go on and open it.
            if (!receiverRequired) break;
            messages.ShowFatal(kMsgDongleNotFound);
            return false;
        default: break;
        }
        // Opening can still report not found after presence saw the device, and then takes the
        // same missing path.
        opened = engine.OpenSensor(identity);
        if (opened == kSensorNotFound) {
            if (sensorMissing()) continue;
            return false;
        }
        break;
    }

    // Here opened is anything but kSensorNotFound; a result other than system error or ready goes
    // on to the name handling below.
    switch (opened) {
    case kSensorSystemError:
        // A non-empty UnopenableDevice names the node that refused to open, and advice for that
        // node is shown; otherwise the failure is reported as internal.
        if (!engine.UnopenableDevice().empty()) {
            messages.ShowDeviceNotAccessible(engine.LastResult(),
                                             DeviceAccessAdvice(engine.UnopenableDevice(), engine.LastResult()));
        } else {
            messages.ShowInternalError();
        }
        return false;
    case kSensorReady: return true;
    default: break;
    }

    // Found under another name. A camera the UVC driver already drives needs no installation:
    // on Linux registering driver files cannot rename a device, so the name alone says nothing.
    if (DriverBound(paths.sysfsRoot, identity.vidPid, kUvcDriverName)) {
        // Ready ends the check. Any result besides a system error counts as a missing sensor,
        // flagged or shown as in sensorMissing but with no offer.
        switch (engine.OpenSensor(identity, true)) {
        case kSensorReady: return true;
        case kSensorSystemError:
            if (!engine.UnopenableDevice().empty()) {
                messages.ShowDeviceNotAccessible(engine.LastResult(),
                                                 DeviceAccessAdvice(engine.UnopenableDevice(), engine.LastResult()));
            } else {
                messages.ShowInternalError();
            }
            return false;
        default:
            if (missing != nullptr) {
                *missing = true;
            } else {
                messages.ShowFatal(kMsgSensorNotFound);
            }
            return false;
        }
    }

    // The release wait is set before any installation runs.
    DriverSetup setup(identity.vidPid, paths);
    setup.SetReleaseWait(releaseWait);
    int32_t installed = 0;
    switch (setup.InstallationState()) {
    case kNotInstalled:
        // Declining ends start-up without any further message.
        if (!messages.AskYesNo(kMsgInstallNotDone)) return false;
        installed = setup.InstallDriver(false);
        break;
    case kPartlyInstalled:
        if (!messages.AskYesNo(kMsgInstallDamaged)) return false;
        // true is passed for the damaged installation, false for the fresh one above.
        installed = setup.InstallDriver(true);
        break;
    default:
        // Installed completely, yet the sensor reports another name. Opening it succeeded, so
        // there is no system error to show: say what is wrong instead of "no error".
        if (engine.LastResult() != kBackendOk) {
            // The open's own backend error, when there is one, is shown in place of the name
            // mismatch text.
            messages.ShowSystemError(engine.LastResult());
        } else {
            messages.ShowFailure("The sensor " + identity.vidPid + " reports the name \"" + engine.FoundName() +
                                 "\", not \"" + identity.userName + "\", although its driver is installed.");
        }
        return false;
    }
    // Every installation outcome ends in false, success included: only the message differs.
    if (installed == kInfNotFound) {
        messages.ShowNumbered(kMsgInfNotFound, MessageIcon::Hand);
    } else if (installed == kInstallSystemError) {
        messages.ShowNumbered(kMsgInstallFailed, MessageIcon::Hand);
    } else {
        messages.ShowNumbered(kMsgInfRegistered, MessageIcon::Information);
    }
    return false;
}

}  // namespace zp
