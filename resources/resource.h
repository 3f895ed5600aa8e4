// Resource numbers of lobu's own user interface.
#pragma once

constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDR_LOBUTYPE = 129;
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_GETPARAMS = 130;
constexpr unsigned IDC_POINTS = 1000;
constexpr unsigned IDC_STEPS = 1001;
constexpr unsigned IDC_THRESHOLD = 1002;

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
