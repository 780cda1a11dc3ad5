/*
 * Reads and writes GNOME's double-click time and drag threshold through GSettings, over two mouse
 * schemas tried in order. OpenSchema first checks that a schema is installed and has both keys;
 * reading takes the first schema that passes, while writing goes to each one, checking every value
 * against the key's range and syncing after each schema. Each GSettings object and schema taken
 * here is unreferenced before the function returns.
 */
#include "platform/gnome_mouse_settings.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>

namespace zp {
namespace {

constexpr std::array<const char*, 2> kSchemas = {"org.gnome.desktop.peripherals.mouse",
                                                 "org.gnome.settings-daemon.peripherals.mouse"};
constexpr const char* kDoubleClickKey = "double-click";
constexpr const char* kDragKey = "drag-threshold";

// The settings object of an installed schema with both keys, else null. Looking the schema up
// first matters: GSettings ends the process for a schema that is not installed.
GSettings* OpenSchema(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return nullptr;
    // TRUE makes the lookup search the source's parent sources as well.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (schema == nullptr) return nullptr;
    const bool usable = g_settings_schema_has_key(schema, kDoubleClickKey) &&
                        g_settings_schema_has_key(schema, kDragKey);
    g_settings_schema_unref(schema);
    // The looked-up schema is released first; g_settings_new opens the schema again by its id.
    return usable ? g_settings_new(id) : nullptr;
}

// A value outside the key's range is refused here: GSettings takes it for a programming error.
bool SetInt(GSettings* settings, const char* key, int value) {
    GSettingsSchema* schema = nullptr;
    // The schema comes back with a reference of its own, released below.
    g_object_get(settings, "settings-schema", &schema, nullptr);
    if (schema == nullptr) return false;
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
    // Sinking the floating reference keeps the value alive through both the range check and the
    // write, with one unref at the end.
    GVariant* variant = g_variant_ref_sink(g_variant_new_int32(value));
    const bool inRange = g_settings_schema_key_range_check(schemaKey, variant);
    g_settings_schema_key_unref(schemaKey);
    g_settings_schema_unref(schema);
    // The write is tried only for a value in range; it fails as well when the key is not writable.
    const bool ok = inRange && g_settings_set_value(settings, key, variant);
    g_variant_unref(variant);
    return ok;
}

}  // namespace

bool GnomeMouseSettingsAvailable() {
    for (const char* id : kSchemas) {
        if (GSettings* settings = OpenSchema(id)) {
            g_object_unref(settings);
            return true;
        }
    }
    return false;
}

std::optional<MouseSettings> ReadGnomeMouseSettings() {
    for (const char* id : kSchemas) {
        GSettings* settings = OpenSchema(id);
        if (settings == nullptr) continue;
        const int doubleClick = g_settings_get_int(settings, kDoubleClickKey);
        const int drag = g_settings_get_int(settings, kDragKey);
        g_object_unref(settings);
        // One threshold serves as both drag width and drag height; the two zeros are the
        // double-click rectangle.
        return MouseSettings{doubleClick, 0, 0, drag, drag};
    }
    return std::nullopt;
}

bool WriteGnomeMouseSettings(const MouseSettings& settings) {
    bool written = false;
    // GNOME has a single threshold, so the larger drag size is written: width 4 and height 6 give
    // 6.
    const int drag = std::max(settings.dragWidth, settings.dragHeight);
    for (const char* id : kSchemas) {
        GSettings* gsettings = OpenSchema(id);
        if (gsettings == nullptr) continue;
        // The && stops at the first refusal: a refused double-click time leaves that schema's drag
        // key unwritten.
        const bool ok = SetInt(gsettings, kDoubleClickKey, settings.doubleClickTime) &&
                        SetInt(gsettings, kDragKey, drag);
        g_settings_sync();
        g_object_unref(gsettings);
        // A write that succeeds in any one schema makes the whole result true.
        written = written || ok;
    }
    return written;
}

}  // namespace zp
