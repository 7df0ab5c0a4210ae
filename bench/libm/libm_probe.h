// The demo's libm calls routed through one place, for the throw-away copy
// of src that run.sh builds (never compiled into the demo).  Each call
// site has its own id so that the logged arguments keep where they came
// from; the wrappers either record the argument or return the result
// another platform's libm gave for it.
#pragma once

enum probe_site {
    SITE_PATH_SIN,       // advance_camera: cam_x and cam_y
    SITE_PATH_COS,
    SITE_MATRIX_SIN,     // make_view_matrix
    SITE_MATRIX_COS,
    SITE_NORMALIZE_SQRT, // normalize: the ray's length
    SITE_ROOT_SQRT,      // quadric_root: sqrt of the discriminant
    SITE_TUNNEL_ATAN2,   // the tube's u
    SITE_SPHERE_ATAN2,   // the sphere's longitude
    SITE_SPHERE_ASIN,    // the sphere's latitude
    SITES
};

// The site's file name stem and its function: "sin", "cos", "sqrt",
// "asin" or "atan2" (two arguments, y then x).
extern const char *const site_names[SITES];
extern const char *const site_functions[SITES];

// While true the arguments are recorded (the driver turns it on for the
// frames it samples).
extern bool probe_logging;

double probe1(int site, double x);
double probe2(int site, double y, double x);

// Loads the results of a platform when the environment variable
// LIBM_TABLE names its directory (files SITE.args and SITE.res, see
// run.sh); from then on every call returns the table's result.
void probe_load_table();
// Writes every recorded argument, sorted and deduplicated, as
// DIR/SITE.bin (raw doubles; pairs y, x for atan2); returns the number of
// table look-ups that found no entry.
long probe_finish(const char *dir);
