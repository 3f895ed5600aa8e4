// Resource numbers of lobu's own user interface.
#pragma once

#define IDR_MAINFRAME 128
#define IDR_LOBUTYPE 129
#define IDD_ABOUTBOX 100
#define IDD_GETPARAMS 130
#define IDC_POINTS 1000
#define IDC_STEPS 1001
#define IDC_THRESHOLD 1002

// The document reuses the framework's Cut and Copy commands (57635, 57634) as its
// own: Cut starts a new experiment and Copy runs the next step.
#define ID_NEW_EXPERIMENT ID_EDIT_CUT
#define ID_NEXT_STEP ID_EDIT_COPY

// The window's teaching commands, beyond the framework's.
#define ID_VIEW_CELLS 32771
#define ID_FILE_EXPORT_PICTURE 32772
#define ID_RUN_PAUSE 32773
#define ID_VIEW_CURVE 32774
#define ID_LLOYD_ITERATION 32780
#define ID_RUN_LBG 32781
// The view's scale and markers.
#define ID_VIEW_FIT 32790
#define ID_VIEW_LARGE_MARKERS 32791
#define ID_VIEW_RECONSTRUCTION 32792
// The last step shown as its assignment, then its move.
#define ID_VIEW_PHASES 32795
