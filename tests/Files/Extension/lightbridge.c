/* A stand-in for the lighting-device library: only its Light entry, which
   answers 10 * a + b. */
#define TESTEXT_EXPORT __attribute__((visibility("default")))

TESTEXT_EXPORT double lightbridge_Light(double a, double b) { return 10.0 * a + b; }
