/* GaugeLib's C interface: thirteen functions that drive the chart reader. They keep one
 * instrument for the process, open and close the line around each operation, and answer with
 * integer codes, texts in the library's own buffers (valid until the next call of the same
 * function; `IC_GetResultIT8`'s until `IC_CleanUp`; never freed by the caller) or NULL. No
 * exception leaves them. Call from one thread at a time.
 *
 * Codes: 0 success (device present and ready); 1 other failure; 2 no device, no line or no
 * recognised answer; 3 no chart in the device; 4 a chart must be removed first (also: present
 * but not ready, or ":D91086"); 5 chart description file not found; 6 present but not ready;
 * 7 `IC_SetCSV`: ":D90080", `IC_TriggerSingleMeasurement`: measure mode not enabled. */
#pragma once

#if defined(__GNUC__)
#define IC_EXPORT __attribute__((visibility("default")))
#else
#define IC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* "Serial": the serial port names; anything else: "USB 0;USB 1;..." (kept for IC_Connect). */
IC_EXPORT const char* IC_GetAllPorts(const char* kind);
/* "SDKVersion", "SingleMeasurementEnabled", "ColorimetricValuesEnabled", or a key of the
 * device's identification ("Type", "SerialNumber", "SoftwareVersion"); "Unknown error". */
IC_EXPORT const char* IC_GetDeviceInfo(const char* key);
/* "Auto" (USB first, then the USB serial ports at six rates), "USB n" (n as listed), or
 * "<port>:<baud>". 0, 2 or 6. */
IC_EXPORT int IC_Connect(const char* port);
IC_EXPORT int IC_IsConnected(void);
IC_EXPORT int IC_TriggerSingleMeasurement(void);
IC_EXPORT int IC_CancelMeasurement(void);
IC_EXPORT int IC_SetCSV(const char* path);
IC_EXPORT int IC_TriggerChartMeasurement(void);
/* The IT8 text with every LF turned into CR, "Unknown error" (also for a result that cannot be
 * converted or goes on past what its chart can hold), or NULL (not ended yet). */
IC_EXPORT const char* IC_GetResultIT8(void);
/* NULL deletes every chart description. */
IC_EXPORT int IC_DeleteCSV(const char* name);
/* Answers the option's value before the change ("Unknown error" when the value is refused). */
IC_EXPORT const char* IC_SetOption(const char* key, const char* value);
IC_EXPORT const char* IC_GetOption(const char* key);
IC_EXPORT void IC_CleanUp(void);

#ifdef __cplusplus
}
#endif
