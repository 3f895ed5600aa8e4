// Resource numbers of lobu's own user interface.
#pragma once

constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDR_LOBUTYPE = 129;
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_GETPARAMS = 130;
constexpr unsigned IDC_POINTS = 1000;
constexpr unsigned IDC_STEPS = 1001;
constexpr unsigned IDC_THRESHOLD = 1002;
// A new experiment from a seed the user gives.
constexpr unsigned IDD_SEEDPARAMS = 131;
constexpr unsigned IDC_SEED = 1003;

// A new experiment and the next step: they have the numbers, and so the keys, menu
// places and toolbar buttons, of the framework's Cut and Copy.
constexpr unsigned ID_NEW_EXPERIMENT = 57635;
constexpr unsigned ID_NEXT_STEP = 57634;

// The window's teaching commands, beyond the framework's.
constexpr unsigned ID_VIEW_CELLS = 32771;
constexpr unsigned ID_FILE_EXPORT_PICTURE = 32772;
constexpr unsigned ID_RUN_PAUSE = 32773;
constexpr unsigned ID_VIEW_CURVE = 32774;
constexpr unsigned ID_LLOYD_ITERATION = 32780;
constexpr unsigned ID_RUN_LBG = 32781;
// The view's scale and markers.
constexpr unsigned ID_VIEW_FIT = 32790;
constexpr unsigned ID_VIEW_LARGE_MARKERS = 32791;
constexpr unsigned ID_VIEW_RECONSTRUCTION = 32792;
// The last step shown as its assignment, then its move.
constexpr unsigned ID_VIEW_PHASES = 32795;
// A room's look in one switch, and the parts of it that are its own items.
constexpr unsigned ID_VIEW_PRESENTATION = 32796;
constexpr unsigned ID_VIEW_WIDE_LINKS = 32797;
constexpr unsigned ID_VIEW_LARGE_TEXT = 32798;
constexpr unsigned ID_VIEW_THIN_RINGS = 32799;
constexpr unsigned ID_EDIT_SEED_EXPERIMENT = 32800;
// Codebooks started four ways, and the course's distributions.
constexpr unsigned ID_EDIT_START_CODEBOOK = 32810;
constexpr unsigned ID_EDIT_DISTRIBUTION_EXPERIMENT = 32811;
// Modes of a view: a click adds points, or places and drags entries.
constexpr unsigned ID_EDIT_HAND_POINTS = 32812;
constexpr unsigned ID_EDIT_HAND_ENTRIES = 32813;
constexpr unsigned IDD_STARTCODEBOOK = 140;
constexpr unsigned IDD_DISTRIBUTION = 141;
constexpr unsigned IDC_START_KIND = 1010;
constexpr unsigned IDC_START_ENTRIES = 1011;
constexpr unsigned IDC_DISTRIBUTION = 1012;
constexpr unsigned IDC_SPLIT_OFFSET = 1013;
constexpr unsigned IDC_SPLIT_DIRECTION = 1014;

// The distortion curve's panel and charts.
constexpr unsigned IDS_CURVE_PANEL_TITLE = 33024;
constexpr unsigned IDS_CURVE_SAVE_PNG = 33025;
constexpr unsigned IDS_CURVE_SAVE_SVG = 33026;
constexpr unsigned IDS_CURVE_SAVE_CSV = 33027;
constexpr unsigned IDS_CURVE_MEAN_ERROR_CHART = 33028;
constexpr unsigned IDS_CURVE_SNR_CHART = 33029;
constexpr unsigned IDS_CURVE_CHART_TITLE = 33030;
constexpr unsigned IDS_SNR_CHART_TITLE = 33031;
constexpr unsigned IDS_CURVE_MEASURED = 33032;
constexpr unsigned IDS_CURVE_SEED = 33033;
constexpr unsigned IDS_CURVE_OPTIMUM = 33034;
constexpr unsigned IDS_CURVE_AXIS_ENTRIES = 33035;
constexpr unsigned IDS_CURVE_AXIS_MEAN_ERROR = 33036;
constexpr unsigned IDS_SNR_OTHER_WINDOW = 33037;
constexpr unsigned IDS_SNR_LLOYD_ITERATIONS = 33038;
constexpr unsigned IDS_SNR_AXIS_RATE = 33039;
constexpr unsigned IDS_SNR_AXIS_SNR = 33040;
constexpr unsigned IDS_CURVE_MEASURED_FILE = 33041;
// What a step, an iteration, Undo and Open tell the user, and their progress captions.
constexpr unsigned IDS_STEP_LIMIT = 33056;
constexpr unsigned IDS_BELOW_THRESHOLD = 33057;
constexpr unsigned IDS_PROGRESS_STEP = 33058;
constexpr unsigned IDS_PROGRESS_ITERATION = 33059;
constexpr unsigned IDS_PROGRESS_UNDO = 33060;
constexpr unsigned IDS_PROGRESS_OPEN = 33061;
