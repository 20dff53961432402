/*
 * Declares the main window's commands once as a macro list that its users expand in different
 * ways: QD_COMMAND_LIST invokes the row macro Y for each command and hands P on to it. The two
 * enumerations give names to the icon strips and popups that rows refer to, and the constants
 * bound the popups and the places per row. Rows write these names as bare tokens, so a row macro
 * must add the scope itself, as in CommandPopup::Timeline. The order of the rows matters
 * everywhere, since a command's index is its row's position: a row put in the middle moves the
 * index of each later command.
 */
#pragma once
// Every command of the main window, one row each, in command-index order. A row holds all that
// is declared about a command; the libraries that need a part of it expand the list with a row
// macro of their own and read only their columns:
//
//   Y(P, Name, identifier, route, menu, separator, iconStrip, iconTile, hotkeyRow, hotkeyName,
//     keyScope, text, statusTip, places)
//
//   P           passed through to Y unchanged (the caller's own argument).
//   Name        the handler's name without "On" (the update handler is "OnUpdate" + Name), and
//               the command's typed id Commands::Name, whose index is the row's position.
//   identifier  the fixed identifier that settings documents and diagnostics use.
//   route       who carries the command out:
//                 Win     the main window; WinV with the active view's update operation; WinC a window
//                         toggle, WinE a window command with an enable rule, WinU one with an update
//                         rule of its own (app/window/WindowCommands.cpp: effect and that rule);
//                         Disp a display command, DispU a display toggle (app/window/ViewCommands.cpp:
//                         effect, level and, for DispU, check rule);
//                 View    forwarded to the active view; ViewU with the view's update operation;
//                         ViewAs under a view operation of another name (see CommandRoutes.h);
//                 Own     an action the window connects itself;
//                 NoAction no action: a toolbar control, a hotkey-only command or the recent-file
//                         placeholder (the window's list of recent files stands in its place).
//   menu        the menu-bar menu it stands in (File .. Help, NoMenu); menus list their commands
//               in command order. separator: Sep when a separator line goes before it there.
//   iconStrip   the icon strip (CommandIconStrip below, NoIcon for none) and the tile in it.
//   hotkeyRow   its row in the hotkey table (-1 for none) and the row's name in settings documents.
//   keyScope    WindowKey when its shortcut works in the whole window although no menu holds it.
//   text        menu text, source text of "MainWindow_Actions"; null when the action keeps a fixed
//               text or has none. statusTip: source text of "MainWindow_StatusTips", or null.
//   places      the context menus and toolbar drop-downs that hold it, in parentheses, each as
//               At(popup, position, separator): the popup (CommandPopup below), its place among
//               the popup's commands (from 0; separators do not count) and Sep when a separator
//               line goes before it there. At most MaxCommandPlaces; () for none.
//
// Adding a command means adding a row here and its handler where its route says (a row whose handler
// is missing does not build, and the build names what it asks for: for Disp, DispU, WinC, WinE and
// WinU one specialisation, for Win and WinV MainWindow's own handler); menus, drop-downs, hotkeys,
// icons, routing and updates follow from it.

// Strips of the icon tiles a row may take its icon from.
enum class CommandIconStrip : int
{
    // Rows without an icon write this value with tile 0. The tile number alone cannot show that a
    // row has no icon, because tile 0 is also a real choice: FileNew takes tile 0 of Edit, while
    // FileSaveAs has NoIcon and 0. Test the strip first and read the tile only when the strip is
    // something else. The values are written out and skip 1, 8 and 11, so the number of
    // enumerators is no array size; a table indexed by the strip's value needs 14 slots to reach
    // 13.
    NoIcon = 0,
    // Nine rows take tiles 0 to 8 from this strip, for the file commands New, Open and Save and
    // for the editing commands. Tiles do not follow command order: EditUndo comes before EditCut
    // in the list but uses tile 7, while EditCut uses tile 3. The same word is also a menu name,
    // so the EditUndo row reads Edit, NoSep, Edit, 7, where the first is the menu and the second
    // the strip. Only the column tells them apart, so a row macro must add the right scope to
    // each.
    Edit = 2,
    // Two rows use this strip, and their tiles run against the order of the list: FileExportdata
    // comes first with tile 1, and FileSavescreenshot follows with tile 0. The tile number is thus
    // an index into the strip's picture and not a running count of rows. Moving a row within the
    // list leaves its icon as it is, but changing the order of the tiles in the picture means
    // changing the tile number in each row that uses the strip.
    Export = 3,
    // The strip with the most rows, fourteen, spread over several menus and the toolbar. They use
    // tiles 0 to 11 and then 19 and 20: MarkerSetLtas has 19 and FileOpenVideolink has 20. Tiles
    // 12 to 18 are named by no row, so the highest tile in use says nothing about how many
    // commands take an icon from here. The strip also crosses menus: zoom commands from View use 3
    // to 6, the window arrangement commands use 7 to 9, and ToolsOptions uses 2.
    Mainframe = 4,
    // Six marker commands use tiles 0 to 5, each a different one: add, thumb up, thumb down,
    // delete, previous and next. MarkerDelete has tile 3 although its row stands well after
    // MarkerPrevious with 4 and MarkerNext with 5, so the tiles must be read from the rows and
    // cannot be counted off in list order. The other rows of the Markers menu have NoIcon or take
    // their tile from another strip, as MarkerSetLtas does with Mainframe.
    MarkersWide = 5,
    // Three tiles for the three marker types that can be shown or hidden. The rows stand in the
    // reverse order of the tiles: MarkertypeAuto has 2, MarkertypePoint 1 and MarkertypeRange 0.
    // Code that wants the icon of a type has to go through the row, since adding the type's place
    // in the menu to a first tile would swap the icons of auto and range markers.
    // MarkersShowallmarkers, which stands right after them, has no icon.
    MarkerTypeFilter = 6,
    // Five rows from different menus use single tiles of this strip: HelpFinder 1, FileSaveall 4,
    // Displaystafflinesandclef 6, UseTranscribeTool 8 and ToolsLoopselection 9. The numbers
    // between them, and 0, are named by no row. Displaystafflinesandclef shows that a command
    // needs no menu in the menu bar to have an icon: its menu is NoMenu, and it is reached through
    // the StaffView popup instead.
    MenuImages = 7,
    // Six rows share four tiles. ToolbarScalelinear has 0 and ToolbarScalelog has 1, while the
    // direction commands come in two pairs: ScaleVerticalSpectrum and ScaleVerticalSpectrogram
    // both use 2, and ScaleHorizontalSpectrum and ScaleHorizontalSpectrogram both use 3. Strip and
    // tile together therefore do not identify a command, and a lookup from icon to command would
    // find two rows for these tiles. Changing the picture at tile 2 or 3 alters the icon for the
    // Spectrum and the Spectrogram at once.
    Scale = 9,
    // Nine rows use tiles 0 to 2 and 4 to 9; no row names tile 3. The name is also that of a menu,
    // and ToolsStarttonegenerator has both in one row: Sliders, NoSep, Sliders, 0. Other rows have
    // the strip without the menu, such as ToolbarShowNotename with NoMenu and tile 4. Whether a
    // command belongs to the Sliders menu must therefore be read from the menu column and not from
    // its icon.
    Sliders = 10,
    // Six rows use tiles 0 to 5. Tiles 0 to 4 go in list order to rewind, play, stop, record and
    // forward, all in the Tools menu. Tile 5 belongs to ToolsUseVideo, which has NoMenu and stands
    // much further down the list, so the strip's rows are not next to each other. A new tile
    // inserted before the last one would shift the icon of that distant row too, and its number
    // would have to be raised with the others.
    TransportVideo = 12,
    // Nine rows use eight tiles: 0 to 4 for playing, stopping and recording the sound generator
    // and for adding and deleting path nodes, then 7, 8 and 9. Tile 9 serves both
    // EditGeneratesound in the Edit menu and ViewSoundgenerator in the View menu, two commands
    // with different routes (Win and WinC). FreqscaleDeleteallrulers takes tile 7 although it is
    // in the Filters menu. No row names tiles 5 and 6. This is the highest strip value, which sets
    // the size of a table indexed by strip.
    VowelChartTransport = 13,
};

// The context menus (by their kind, 1 to ContextMenuCount) and the toolbar drop-downs a row may
// be placed in.
enum class CommandPopup : int
{
    // Stands for no popup. A row that is in none writes empty parentheses and does not name this
    // value, so no At entry in the list refers to it. Keeping 0 free lets a zero-initialised place
    // mean an unused one, and lets a popup's value serve directly as an index into a table of
    // CommandPopupCount entries, of which entry 0 stays without commands. Code that walks the
    // context menus has to begin at 1.
    None = 0,
    // Begins the context menus at 1; those after it count up by one without written values, so
    // inserting a name here moves every later value. Fifteen commands fill positions 0 to 14, from
    // DisplaySpectrum to ViewHideShorttermView. List order would give a different menu:
    // ScaleVerticalSpectrum stands before DisplaySpectrum in the list yet has position 12. The
    // entries must therefore be sorted by position after they are collected. Positions 0 to 13 are
    // repeated in SpectrumDropDown, so a change here usually needs its partner there.
    ShortTermView = 1,
    // The largest popup, with sixteen commands at positions 0 to 15. It mixes rows from distant
    // parts of the list: EditCut to EditClear at 5 to 8, MarkerAdd at 9, Insertnoteslider at 10,
    // ViewPiano and ViewAmbitusview at 11 and 12, and the display commands around them. To insert
    // a command at 5, each At(LongTermView, ...) entry from 5 up must be raised by one, and these
    // are in rows for several menus. SpectrogramDropDown has some of the same commands under its
    // own numbers.
    LongTermView,
    // Seven commands at positions 0 to 6. The last two, ViewHideStaffView at 5 and
    // ViewHideSpectrumStaffView at 6, carry the same menu text, because a staff view can stand
    // beside the Spectrogram or beside the Spectrum. The text therefore cannot identify the
    // command that was chosen; its typed id or identifier must be used. The separator before the
    // pair belongs to position 5 only, as position 6 has NoSep.
    StaffView,
    // Five commands: the linear and logarithmic scale at 0 and 1, ShowCurrentNote at 2, and the
    // two commands that hide a piano at 3 and 4, which share the text "hide Piano".
    // ShowCurrentNote shows that a separator belongs to the place and not to the command: here it
    // has Sep, while in StaffView the same row stands at position 3 with NoSep. Code that builds a
    // popup must take the flag from the At entry of that popup.
    PianoView,
    // Holds a single command, Verticalscaletext at position 0, and unlike most of the scale popups
    // has no command to hide the scale. That row is also the one with the most places, so removing
    // this entry would leave the popup with no command at all. In that case the code that opens it
    // would face an empty menu, while the value itself would still count in ContextMenuCount.
    ValueScale,
    // Three commands: SpectrumcontextNormalizespectrum at 0, Verticalscaletext at 1 and
    // ViewHideSpectrumIntensityScale at 2 after a separator. The first also stands at position 7
    // in ShortTermView and in SpectrumDropDown, there with a separator and here without one, since
    // it opens this popup. The row Normalizespectrum, with its own identifier and hotkey, is a
    // different command and has no place in a popup; take care to edit the right one of the two.
    SpectrumIntensityScale,
    // Two commands, Verticalscaletext at 0 and ViewHideSpectrogramTimeScale at 1 after a
    // separator. The hide command has the route Disp and so no check mark rule of its own. Showing
    // the scale again is the work of another row, ViewFreqviewscale in the View menu, which goes
    // to the active view with its update operation (ViewU). The two are separate commands with
    // separate identifiers, although they concern the same scale.
    SpectrogramTimeScale,
    // One command, ViewHideTimelineTimeScale at position 0. It has NoSep, as does every entry at
    // position 0 in all popups, so that no menu begins with a separator line. Unlike
    // SpectrogramTimeScale, this popup does not offer Verticalscaletext. The scale can be switched
    // on again by ViewTimelinetimescale, which stands in the View menu and at position 5 of the
    // Timeline popup.
    TimelineTimeScale,
    // One command, ViewHideSecondaryTimeScale at position 0. Its counterpart is
    // ViewSecondarytimescales in the View menu, a DispU toggle whose status tip says it covers the
    // time scale for Waveform, EGG History and Vibrato. The hide command is a plain Disp row, so
    // its effect needs one specialisation but no check rule. A second command added here would
    // take position 1, and it would be the first that could sensibly have a separator.
    SecondaryTimeScale,
    // Five commands at positions 0 to 4, from setting the frequency to locking the label format,
    // all without separators. The first, NoteslidercontextSetfrequency, has the route ViewAs, the
    // only row in the list with it, so its view operation has a different name from the command;
    // the rest are ViewU rows. NoteSliderBrief holds three of these five commands, which means
    // that their rows carry one At entry for each of the two popups.
    NoteSlider,
    // The shorter form of NoteSlider, with setting the frequency at 0, swapping with the undertone
    // at 1 and deleting the slider at 2. Positions count within one popup:
    // NoteslidercontextDeletethisnoteslider is at 3 in NoteSlider but at 2 here, because the
    // command for selecting the time range is left out. A position copied over unchanged would
    // leave a gap at 2. The label format command is also left out.
    NoteSliderBrief,
    // Eight commands at positions 0 to 7. The commands on rulers fill 0 to 3 without separators,
    // Verticalscaletext follows at 4, the linear and logarithmic scales at 5 and 6, and hiding the
    // scale at 7, with separators before 4, 5 and 7. Position 3, RulersSyncAllWindows, stands
    // earlier in the list than position 2, FreqscaleDeleteallrulers, and both come from the
    // Filters menu, so the popup's order again follows the numbers in the entries and not the
    // rows.
    FrequencyScale,
    // Eleven commands at positions 0 to 10, with separators before 5, 8 and 10. Two come from the
    // Filters menu: RulersSyncAllWindows at 0 and FreqscaleDeleteallrulers at 3, while in
    // FrequencyScale they are at 3 and 2. The rest are rows of the chart itself. Hiding works
    // differently here from most popups: ViewHideVowelChart has the route Win, so MainWindow must
    // have a handler for it, whereas a Disp row would need a specialisation in the display
    // commands.
    VowelChart,
    // Eleven commands at positions 0 to 10. A row's separator in the menu bar does not carry over
    // to a popup: MarkersRemoveAllOverlays has Sep in the Markers menu but NoSep at position 1
    // here, next to MarkersSelectAll at 0. MarkertypeAuto to MarkersShowallmarkers keep the same
    // order at 3 to 6 as in the menu. ViewHideMarkerlist at 10 is a Win row and so needs a handler
    // in MainWindow, while ViewMarkerlist, the toggle in the View menu, is WinC.
    MarkerList,
    // Eight commands at positions 0 to 7: two for rulers, Verticalscaletext, the four waveform
    // layouts at 3 to 6 and the hide command at 7. The ruler rows have the same texts as those of
    // FrequencyScale but are other commands with identifiers of their own. ViewHideAmplitudeScale
    // has the route View, so the active view carries it out, unlike the hide commands of the other
    // scales, which are Disp rows. Its handler must be looked for in the view.
    AmplitudeScale,
    // Five commands: the four combinations of layout (symmetric or skyline) and amplitude (linear
    // or decibel) at 0 to 3, and ViewHideWaveform at 4 after a separator. The four also stand at 0
    // to 3 in Timeline and at 3 to 6 in AmplitudeScale, so each of their rows has three places. A
    // fifth combination would need three entries as well, and the positions after it would have to
    // be raised in all three popups.
    Waveform,
    // Seven commands at positions 0 to 6. The four waveform layouts come first, as in Waveform.
    // ViewTimelineAmplitudescale follows at 4 with a separator, ViewTimelinetimescale at 5 and
    // ViewHideTimeline at 6 with a separator. Position 5 is easy to overlook, since its row stands
    // far up among the View menu commands and not next to the rows for 4 and 6. Dropping that row
    // would leave a gap between them.
    Timeline,
    // Six commands at positions 0 to 5: the audio signal and its derivative at 0 and 1, the EGG
    // signal and its derivative at 2 and 3, the method for the contact quotient at 4 and the hide
    // command at 5. Separators stand before 2, 4 and 5. The first five are DispU rows, so each
    // needs an effect and a check rule, and the last is a Disp row, which needs only the effect
    // and level.
    ShortTermEgg,
    // Six commands at positions 0 to 5, made up of two wavegrams at 0 and 1, three curves over
    // time at 2 to 4 and the hide command at 5, with separators before 2 and 5. All are display
    // commands: five DispU toggles and one Disp. ViewEggHistory in the View menu is the toggle
    // that shows the view, while ViewHideEggHistory is a separate command with an identifier of
    // its own.
    EggHistory,
    // Four commands that take three different routes. VibratoRate at 0 and VibratoExtent at 1 are
    // WinC window toggles, VibratoCycles at 2 is a DispU display toggle, and ViewHideVibratoView
    // at 3 is a Disp command after a separator. Neighbours in a popup may thus have their effects
    // in different source files: the first two in the window commands, the others in the view
    // commands. The popup itself needs only the positions and does not depend on the route.
    VibratoView,
    // One command, ViewHideColorLegend at position 0. The legend is switched on by ViewColorlegend
    // in the View menu, which is a DispU toggle, while the command here is Disp and has no check
    // mark. With a single entry there is nothing to separate, so it has NoSep; a command placed
    // above it would take position 0, and the hide command would move to 1 and could then have a
    // separator as in the larger popups.
    ColorLegend,
    // One command, ViewHideMarkersSpectrogram at position 0. The toggle that brings the markers
    // back, MarkersShowmarkersonspectrogram, is in the Markers menu and has no place in any popup.
    // TimelineMarkers is a separate popup with a hide command of its own, so that hiding the
    // markers in one of the two views is a different command from hiding them in the other, with a
    // different identifier and specialisation.
    SpectrogramMarkers,
    // One command, ViewHideMarkersTimeline at position 0. This has to stay the last context menu,
    // because ContextMenuCount is taken from its value, 23. A context menu added above it is
    // counted without further change, though it moves the values of all names after it. One added
    // below it would fall among the drop-downs and outside the count, unless ContextMenuCount is
    // changed to name the new one.
    TimelineMarkers,
    // The first toolbar drop-down, with value 24, just past the context menus. It has three
    // commands: the two snap targets at 0 and 1, which are ViewU rows, and SlidersPianoSetsSlider
    // at 2 after a separator, which is a WinC toggle. None of the three is in a menu of the menu
    // bar or has a hotkey row, so this popup is the only place the list gives them; removing an
    // entry would leave its command without one.
    SnapDropDown,
    // Eight commands that also stand in LongTermView, renumbered to close the gaps. Positions 0 to
    // 3 are the same in both. After that the drop-down leaves out the generator resonances and the
    // editing, marker and slider commands at 4 to 10, so ViewPiano moves from 11 to 4,
    // ViewAmbitusview from 12 to 5, and the vertical and horizontal direction from 13 and 14 to 6
    // and 7. The hide command at 15 is left out too. The separators are the same as there.
    SpectrogramDropDown,
    // Fourteen commands at positions 0 to 13, with the same numbers and separators as in
    // ShortTermView; only ViewHideShorttermView, at 14 there, is left out. Each of these rows thus
    // has two entries that must be changed together if the two menus are to stay alike.
    // CommandPopupCount is taken from this name, so a new drop-down goes above it, or the constant
    // must name the new last one. Its value is 26.
    SpectrumDropDown,
};
// Works as a count because the context menus start at 1 and follow each other without gaps: the
// last value, 23, equals their number. A loop over them therefore runs from 1 up to and including
// this value. An array with this many elements has indexes 0 to 22, so it must be indexed by kind
// minus 1; using the kind directly would go past the end for TimelineMarkers. The drop-downs begin
// at the next value, 24.
inline constexpr int ContextMenuCount = int(CommandPopup::TimelineMarkers);
// One more than the last value, so it includes None at 0 and is the size for a table indexed
// directly by the popup: 26 + 1 = 27 slots, with indexes 0 to 26. The number of popups that can
// hold commands is 26. The two counts follow different rules, one with the added 1 and one without
// it, so they are not interchangeable as loop limits: a loop here stops before the value, while
// one over the context menus includes it.
inline constexpr int CommandPopupCount = int(CommandPopup::SpectrumDropDown) + 1;
// Bounds the entries in the last column of a row. Verticalscaletext reaches it with five:
// ValueScale 0, SpectrumIntensityScale 1, SpectrogramTimeScale 0, FrequencyScale 4 and
// AmplitudeScale 2. No other row has more than three, so a sixth place for that command is what
// would first require a higher value. The outer parentheses around the entries keep their commas
// from splitting the column into several macro arguments, so Y receives the same number of
// arguments for each row, with empty parentheses when there are no places.
inline constexpr int MaxCommandPlaces = 5;

// clang-format off
#define QD_COMMAND_LIST(Y, P) \
    Y(P, FileNew, ID_FILE_NEW, Win, File, NoSep, Edit, 0, 1, L"New", MenuKey, "&New", "Create a new recording.", ()) \
    Y(P, FileOpen, ID_FILE_OPEN, Win, File, NoSep, Edit, 1, 2, L"Open", MenuKey, "&Open Local File...", "Open an audio or video file from disk.", ()) \
    Y(P, FileOpenVideolink, ID_FILE_OPEN_VIDEOLINK, Win, File, NoSep, Mainframe, 20, -1, nullptr, MenuKey, "Open &Web Link...", "Open a media file from a web address.", ()) \
    Y(P, FileSave, ID_FILE_SAVE, Own, File, NoSep, Edit, 2, 5, L"Save", MenuKey, "&Save", "Save the active recording.", ()) \
    Y(P, FileSaveAs, ID_FILE_SAVE_AS, Own, File, NoSep, NoIcon, 0, 6, L"Save As", MenuKey, "Save &as...", "Save the active recording under a new name or in another format.", ()) \
    Y(P, FileSaveall, ID_FILE_SAVEALL, Win, File, NoSep, MenuImages, 4, 7, L"Save All", MenuKey, "Save a&ll", "Save all modified recordings.", ()) \
    Y(P, FileClose, ID_FILE_CLOSE, Own, File, NoSep, NoIcon, 0, 3, L"Close", MenuKey, "&Close", "Close the active recording (prompts to save changes).", ()) \
    Y(P, FileFileinfo, ID_FILE_FILEINFO, ViewU, File, Sep, NoIcon, 0, 4, L"LoadedFileInfo", MenuKey, "Loaded File &Format...", "Display information about the current audio file format.", ()) \
    Y(P, FileExportdata, ID_FILE_EXPORTDATA, Win, File, Sep, Export, 1, 10, L"Export Data", MenuKey, "Export &Data", "Export measurements of the active recording to a file.", ()) \
    Y(P, FileSavescreenshot, ID_FILE_SAVESCREENSHOT, Win, File, NoSep, Export, 0, 9, L"Export Image", MenuKey, "Export Sc&reenshot", "Save a picture of the views to a file.", ()) \
    Y(P, FileMruFile, ID_FILE_MRU_FILE, NoAction, File, Sep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, AppExit, ID_APP_EXIT, Own, File, Sep, NoIcon, 0, 13, L"Exit", MenuKey, "E&xit", "Exit the application (prompts to save unsaved files).", ()) \
    Y(P, EditUndo, ID_EDIT_UNDO, ViewU, Edit, NoSep, Edit, 7, 15, L"Undo", MenuKey, "&Undo", "Undo the last action.", ()) \
    Y(P, EditRedo, ID_EDIT_REDO, ViewU, Edit, NoSep, Edit, 8, 16, L"Redo", MenuKey, "&Redo", "Redo the previously undone action.", ()) \
    Y(P, EditCut, ID_EDIT_CUT, ViewU, Edit, Sep, Edit, 3, 17, L"Cut", MenuKey, "Cu&t", "Cut the selection and put it on the clipboard.", (At(LongTermView, 5, Sep))) \
    Y(P, EditCopy, ID_EDIT_COPY, ViewU, Edit, NoSep, Edit, 4, 18, L"Copy", MenuKey, "&Copy", "Copy the selection to the clipboard.", (At(LongTermView, 6, NoSep))) \
    Y(P, EditPaste, ID_EDIT_PASTE, WinE, Edit, NoSep, Edit, 5, 19, L"Paste", MenuKey, "&Paste", "Insert clipboard contents at the current position.", (At(LongTermView, 7, NoSep))) \
    Y(P, EditClear, ID_EDIT_CLEAR, WinE, Edit, NoSep, Edit, 6, 20, L"Delete selection", MenuKey, "&Delete selection", "Delete the selected part of the recording.", (At(LongTermView, 8, NoSep))) \
    Y(P, EditClearAll, ID_EDIT_CLEAR_ALL, WinE, Edit, NoSep, NoIcon, 0, 21, L"Delete All", MenuKey, "Delete all", "Delete the whole recording.", ()) \
    Y(P, EditCroptoselection, ID_EDIT_CROPTOSELECTION, ViewU, Edit, NoSep, NoIcon, 0, 22, L"Crop to selection", MenuKey, "Crop to selection", "Keep only the selected part of the recording.", ()) \
    Y(P, EditSelectAll, ID_EDIT_SELECT_ALL, ViewU, Edit, Sep, NoIcon, 0, 23, L"Select All", MenuKey, "Select A&ll", "Select the whole recording.", ()) \
    Y(P, Selectvisiblerange, ID_SELECTVISIBLERANGE, View, Edit, NoSep, NoIcon, 0, 24, L"Select Visible", MenuKey, "Select &Visible Range", "Select the time range that is visible in the view.", ()) \
    Y(P, EditSetselection, ID_EDIT_SETSELECTION, Win, Edit, NoSep, NoIcon, 0, 27, L"Set selection", MenuKey, "&Set selection...", "Specify exact start and end times for the selection.", ()) \
    Y(P, ToolsClearselection, ID_TOOLS_CLEARSELECTION, View, Edit, NoSep, NoIcon, 0, 28, L"Reset selection", MenuKey, "Reset select&ion", "Remove the selection and keep the cursor position.", ()) \
    Y(P, EditLockselection, ID_EDIT_LOCKSELECTION, ViewU, Edit, NoSep, Mainframe, 11, 29, L"Lock selection", MenuKey, "Loc&k selection", "Prevent selection changes from single clicks.", ()) \
    Y(P, EditNormalizevolume, ID_EDIT_NORMALIZEVOLUME, WinV, Edit, Sep, NoIcon, 0, 30, L"Normalize", MenuKey, "&Normalize volume...", "Adjust volume levels to optimize the dynamic range.", ()) \
    Y(P, EditReplacewithsilence, ID_EDIT_REPLACEWITHSILENCE, ViewU, Edit, NoSep, NoIcon, 0, 33, L"Replace with silence", MenuKey, "Replace &with silence", "Replace the selection with silence.", ()) \
    Y(P, EditInsertsilence, ID_EDIT_INSERTSILENCE, View, Edit, NoSep, NoIcon, 0, 34, L"Insert silence", MenuKey, "Ins&ert silence...", "Insert silence at the cursor position.", ()) \
    Y(P, EditFadein, ID_EDIT_FADEIN, ViewU, Edit, NoSep, NoIcon, 0, 31, L"FadeIn", MenuKey, "&Fade in", "Fade in the volume over the selection.", ()) \
    Y(P, EditFadeout, ID_EDIT_FADEOUT, ViewU, Edit, NoSep, NoIcon, 0, 32, L"FadeOut", MenuKey, "Fade &out", "Fade out the volume over the selection.", ()) \
    Y(P, EditCombineMonoToStereo, ID_EDIT_COMBINE_STEREO, Win, Edit, Sep, NoIcon, 0, 36, L"Combine mono to stereo", MenuKey, "Combine mono to stereo", "Combine two mono recordings into one stereo recording.", ()) \
    Y(P, EditSplitStereo, ID_EDIT_SPLIT_STEREO, WinE, Edit, NoSep, NoIcon, 0, 37, L"Split stereo to mono", MenuKey, "Split stereo to mono", "Create separate files for left and right channels.", ()) \
    Y(P, EditGeneratesound, ID_EDIT_GENERATESOUND, Win, Edit, Sep, VowelChartTransport, 9, 38, L"Generate sound", MenuKey, "Open Sound &Generator...", "Open the Sound Generator to create tones and vowels.", ()) \
    Y(P, ToolsZoomin, ID_TOOLS_ZOOMIN, Win, View, NoSep, Mainframe, 3, 40, L"Zoom in", MenuKey, "Zoom &In", "Increase magnification centered on the cursor position.", ()) \
    Y(P, ToolsZoomout, ID_TOOLS_ZOOMOUT, Win, View, NoSep, Mainframe, 4, 41, L"Zoom out", MenuKey, "Zoom &Out", "Decrease magnification centered on the cursor position.", ()) \
    Y(P, ToolsZoomtoselection, ID_TOOLS_ZOOMTOSELECTION, View, View, NoSep, Mainframe, 5, 42, L"Zoom to fit selection", MenuKey, "Zoom to Fit Selection", "Zoom so that the selection fills the view.", ()) \
    Y(P, ViewZoomoutfully, ID_VIEW_ZOOMOUTFULLY, View, View, NoSep, Mainframe, 6, 43, L"Zoom out fully", MenuKey, "Zoom out full&y", "Zoom out to show the whole recording.", ()) \
    Y(P, ViewTimeruler, ID_VIEW_TIMERULER, ViewU, View, Sep, NoIcon, 0, 45, L"Timeline", MenuKey, "Time&line", "Show or hide the Timeline View.", ()) \
    Y(P, ViewWaveview, ID_VIEW_WAVEVIEW, ViewU, View, NoSep, NoIcon, 0, 46, L"Waveform", MenuKey, "&Waveform", "Show or hide the Waveform View.", ()) \
    Y(P, ViewVideo, ID_VIEW_VIDEO, ViewU, View, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "&Video", "Show or hide the Video View.", ()) \
    Y(P, ViewPiano, ID_VIEW_PIANO, DispU, View, NoSep, NoIcon, 0, 48, L"Piano View", MenuKey, "&Piano", "Show or hide the Piano beside the Spectrogram.", (At(LongTermView, 11, Sep), At(SpectrogramDropDown, 4, Sep))) \
    Y(P, ViewAmbitusview, ID_VIEW_AMBITUSVIEW, DispU, View, NoSep, NoIcon, 0, 47, L"Staff View", MenuKey, "S&taff View", "Show or hide the Staff View beside the Spectrogram.", (At(LongTermView, 12, NoSep), At(SpectrogramDropDown, 5, NoSep))) \
    Y(P, ViewStatusbar, ID_VIEW_STATUSBAR, WinC, View, NoSep, NoIcon, 0, 49, L"Status Bar", MenuKey, "Status &Bar", "Show or hide the Status Bar.", ()) \
    Y(P, ViewVibrato, ID_VIEW_VIBRATO, DispU, View, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Vib&rato", "Show or hide the Vibrato View.", ()) \
    Y(P, ViewShorttermaudio, ID_VIEW_SHORTTERMAUDIO, DispU, View, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Short-term Audio / &EGG", "Show or hide the Short-term Audio / EGG View.", ()) \
    Y(P, ViewEggHistory, ID_VIEW_EGG_HISTORY, DispU, View, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "EGG &History", "Show or hide the EGG History View.", ()) \
    Y(P, ViewMarkerlist, ID_VIEW_MARKERLIST, WinC, View, Sep, NoIcon, 0, 50, L"FileMarkerList", MenuKey, "File / &Marker List", "Show or hide the File / Marker List.", ()) \
    Y(P, ViewFrequencyDecayGraph, ID_VIEW_FREQUENCY_DECAY_GRAPH, Win, View, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Frequency Decay Graph", nullptr, ()) \
    Y(P, ViewVowelchart, ID_VIEW_VOWELCHART, WinC, View, NoSep, NoIcon, 0, 51, L"VowelChart", MenuKey, "Vowel &Chart", "Show or hide the Vowel Chart.", ()) \
    Y(P, ViewAnalysis, ID_VIEW_ANALYSIS, WinC, View, NoSep, NoIcon, 0, 52, L"AnalysisView", MenuKey, "&Statistics", "Show or hide the Statistics panel.", ()) \
    Y(P, ViewPractice, ID_VIEW_PRACTICE, Win, View, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Pr&actice", "Show or hide the Practice panel.", ()) \
    Y(P, ViewSoundgenerator, ID_VIEW_SOUNDGENERATOR, WinC, View, NoSep, VowelChartTransport, 9, -1, nullptr, MenuKey, "Sound &Generator", "Show or hide the Sound Generator panel.", ()) \
    Y(P, ViewFrequencyscale, ID_VIEW_FREQUENCYSCALE, ViewU, View, Sep, NoIcon, 0, 54, L"Frequency Scale", MenuKey, "Frequency Scale", "Show or hide the Frequency Scale.", ()) \
    Y(P, ViewIntensityscale, ID_VIEW_INTENSITYSCALE, ViewU, View, NoSep, NoIcon, 0, 55, L"Spectrum Intensity Scale", MenuKey, "Spectrum Intensity Scale", "Show or hide the Intensity Scale of the Spectrum.", ()) \
    Y(P, ViewFreqviewscale, ID_VIEW_FREQVIEWSCALE, ViewU, View, NoSep, NoIcon, 0, 56, L"Spectrogram Time Scale", MenuKey, "Spectrogram Time Scale", "Show or hide the Time Scale of the Spectrogram.", ()) \
    Y(P, ViewTimelinetimescale, ID_VIEW_TIMELINETIMESCALE, ViewU, View, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Timeline Time Scale", "Show or hide the Time Scale of the Timeline.", (At(Timeline, 5, NoSep))) \
    Y(P, ViewSecondarytimescales, ID_VIEW_SECONDARYTIMESCALES, DispU, View, NoSep, NoIcon, 0, 53, L"Secondary Time Scales", MenuKey, "Secondary Time Scales", "Show or hide the Time Scale for Waveform, EGG History, and Vibrato.", ()) \
    Y(P, ViewColorlegend, ID_VIEW_COLORLEGEND, DispU, View, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Color Legend", "Show or hide the Color Legend.", ()) \
    Y(P, ViewFullscreen, ID_VIEW_FULLSCREEN, WinC, View, Sep, NoIcon, 0, 61, L"Full Screen", WindowKey, "&Full screen", "Show the views on the full screen.", ()) \
    Y(P, TracesSetpeakdistances, ID_TRACES_SETPEAKDISTANCES, Win, Traces, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Set peak distances", nullptr, ()) \
    Y(P, TracesCut, ID_TRACES_CUT, Win, Traces, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Cut traces", nullptr, ()) \
    Y(P, FilterAddFilter, ID_FILTER_ADD_FILTER, View, Filters, NoSep, NoIcon, 0, 63, L"Add Filter", MenuKey, "Add &new frequency filter", "Add a new frequency filter.", ()) \
    Y(P, FilterDeleteall, ID_FILTER_DELETEALL, View, Filters, NoSep, NoIcon, 0, 64, L"Delete All Filters", MenuKey, "Delete all frequency filters", "Delete all frequency filters.", ()) \
    Y(P, FilterEnableall, ID_FILTER_ENABLEALL, View, Filters, Sep, NoIcon, 0, 65, L"Enable All Filters", MenuKey, "Enable all filters", nullptr, ()) \
    Y(P, FilterDisableall, ID_FILTER_DISABLEALL, View, Filters, NoSep, NoIcon, 0, 66, L"Disable All Filters", MenuKey, "Disable all filters", nullptr, ()) \
    Y(P, FilterFilterplayback, ID_FILTER_FILTERPLAYBACK, ViewU, Filters, Sep, NoIcon, 0, 67, L"Enable Realtime Preview", MenuKey, "Enable real time filter &preview", "Play back through the frequency filters while they are edited.", ()) \
    Y(P, FilterApplyfilters, ID_FILTER_APPLYFILTERS, ViewU, Filters, NoSep, NoIcon, 0, 68, L"Apply Filters Permanently", MenuKey, "&Apply filters permanently", "Apply the frequency filters to the recording.", ()) \
    Y(P, FilterIsinclusive, ID_FILTER_ISINCLUSIVE, ViewU, Filters, Sep, NoIcon, 0, 69, L"Filter Additively", MenuKey, "&Keep only filtered frequencies (+)", "Keep only the frequencies in the filtered ranges and mute everything else.", ()) \
    Y(P, FilterIsexclusive, ID_FILTER_ISEXCLUSIVE, ViewU, Filters, NoSep, NoIcon, 0, 70, L"Filter Subtractively", MenuKey, "&Mute filtered frequencies (-)", "Mute the frequencies in the filtered ranges and keep everything else.", ()) \
    Y(P, FilterCreateLtasFilters, ID_FILTER_CREATE_LTAS_FILTERS, Win, Filters, Sep, NoIcon, 0, 71, L"Create Spectrum Filters", MenuKey, "Create filters from Average Spectrum", "Create Frequency Filters based on the Long-Term Average Spectrum.", ()) \
    Y(P, FilterShapeRectangles, ID_FILTER_SHAPE_RECTANGLES, ViewU, Filters, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Use rectangular filters", "Draw frequency filters as rectangles.", ()) \
    Y(P, FilterShapeFormants, ID_FILTER_SHAPE_FORMANTS, ViewU, Filters, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Use formant filters", "Draw frequency filters as formant curves.", ()) \
    Y(P, FilterShowresponsecurve, ID_FILTER_SHOWRESPONSECURVE, ViewU, Filters, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Show filter response &curve on Spectrum", "Show the response curve of the frequency filters on the Spectrum.", ()) \
    Y(P, RulersSyncAllWindows, ID_RULERS_SYNC_ALL_WINDOWS, DispU, Filters, Sep, NoIcon, 0, -1, nullptr, MenuKey, "S&ync rulers across all windows", "Show the same rulers in all windows.", (At(FrequencyScale, 3, NoSep), At(VowelChart, 0, NoSep))) \
    Y(P, FreqscaleDeleteallrulers, ID_FREQSCALE_DELETEALLRULERS, View, Filters, NoSep, VowelChartTransport, 7, 58, L"Delete All Rulers", MenuKey, "&Delete all rulers", "Delete all rulers.", (At(FrequencyScale, 2, NoSep), At(VowelChart, 3, NoSep))) \
    Y(P, MarkerAdd, ID_MARKER_ADD, View, Markers, NoSep, MarkersWide, 0, 78, L"Add Marker", MenuKey, "&Add marker", "Add a marker at the cursor position or selection.", (At(LongTermView, 9, Sep))) \
    Y(P, MarkerAddandedit, ID_MARKER_ADDANDEDIT, View, Markers, NoSep, NoIcon, 0, 77, L"Add and edit Marker", WindowKey, "Add and edit marker", "Add a marker and edit its text.", ()) \
    Y(P, MarkerThumbUp, ID_MARKER_THUMB_UP, View, Markers, NoSep, MarkersWide, 1, 80, L"Add Thumb up Marker", MenuKey, "Add thumb &up marker", "Add a thumb up marker at the cursor position or selection.", ()) \
    Y(P, MarkerThumbDown, ID_MARKER_THUMB_DOWN, View, Markers, NoSep, MarkersWide, 2, 81, L"Add Thumb down Marker", MenuKey, "Add thumb &down marker", "Add a thumb down marker at the cursor position or selection.", ()) \
    Y(P, MarkerSetLtas, ID_MARKER_SET_LTAS, WinE, Markers, Sep, Mainframe, 19, 73, L"Set Average Spectrum", MenuKey, "Set average spectrum to selection", "Use the current selection as Long-Term Average Spectrum reference.", ()) \
    Y(P, MarkerResetLtas, ID_MARKER_RESET_LTAS, Win, Markers, NoSep, NoIcon, 0, 74, L"Reset Average Spectrum", MenuKey, "Reset average spectrum", "Reset the Long-Term Average Spectrum reference.", ()) \
    Y(P, MarkerSyncLtas, ID_MARKER_SYNC_LTAS, WinC, Markers, NoSep, NoIcon, 0, 75, L"Sync Average Spectrum with Selection", MenuKey, "Sync average spectrum with selection", "Update Long-Term Average Spectrum with current selection.", ()) \
    Y(P, MarkerPrevious, ID_MARKER_PREVIOUS, Win, Markers, Sep, MarkersWide, 4, 83, L"Go To Previous Marker", MenuKey, "Jump to &previous marker", "Jump to the previous marker.", ()) \
    Y(P, MarkerNext, ID_MARKER_NEXT, Win, Markers, NoSep, MarkersWide, 5, 84, L"Go To Next Marker", MenuKey, "Jump to &next marker", "Jump to the next marker.", ()) \
    Y(P, MarkersZoomtocurrentmarker, ID_MARKERS_ZOOMTOCURRENTMARKER, Win, Markers, NoSep, NoIcon, 0, 91, L"Zoom to Current Marker", MenuKey, "&Zoom to current marker", "Zoom to the range of the current marker.", ()) \
    Y(P, MarkertypeAuto, ID_MARKERTYPE_AUTO, WinC, Markers, Sep, MarkerTypeFilter, 2, -1, nullptr, MenuKey, "Show au&to markers", "Show or hide Markers generated for each recorded segment.", (At(MarkerList, 3, Sep))) \
    Y(P, MarkertypePoint, ID_MARKERTYPE_POINT, WinC, Markers, NoSep, MarkerTypeFilter, 1, -1, nullptr, MenuKey, "Show p&oint markers", "Show or hide point markers.", (At(MarkerList, 4, NoSep))) \
    Y(P, MarkertypeRange, ID_MARKERTYPE_RANGE, WinC, Markers, NoSep, MarkerTypeFilter, 0, -1, nullptr, MenuKey, "Show &range markers", "Show or hide range markers.", (At(MarkerList, 5, NoSep))) \
    Y(P, MarkersShowallmarkers, ID_MARKERS_SHOWALLMARKERS, WinU, Markers, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show a&ll markers", "Display Markers of all types.", (At(MarkerList, 6, NoSep))) \
    Y(P, MarkersShowmarkersonspectrogram, ID_MARKERS_SHOWMARKERSONSPECTROGRAM, DispU, Markers, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Show markers on spectrogram", "Show markers on the Spectrogram.", ()) \
    Y(P, MarkersShowmarkersontimeline, ID_MARKERS_SHOWMARKERSONTIMELINE, DispU, Markers, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show markers on timeline", "Show markers on the Timeline.", ()) \
    Y(P, MarkersMerge, ID_MARKERS_MERGE, ViewU, Markers, Sep, NoIcon, 0, 87, L"Merge Markers", MenuKey, "&Merge selected markers", "Merge the selected markers into one.", (At(MarkerList, 7, Sep))) \
    Y(P, MarkerDelete, ID_MARKER_DELETE, ViewU, Markers, NoSep, MarkersWide, 3, 82, L"Delete Marker", MenuKey, "D&elete marker", "Delete the current marker.", ()) \
    Y(P, MarkersRemoveAllOverlays, ID_MARKERS_REMOVE_ALL_OVERLAYS, Win, Markers, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Uncheck all markers", "Clear all Marker comparison selections.", (At(MarkerList, 1, NoSep))) \
    Y(P, MarkersImportfolderstructure, ID_MARKERS_IMPORTFOLDERSTRUCTURE, Win, Markers, Sep, NoIcon, 0, -1, nullptr, MenuKey, "&Import folder structure", "Import media files from folders recursively.", ()) \
    Y(P, MarkersExportmarkers, ID_MARKERS_EXPORTMARKERS, View, Markers, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "E&xport markers", "Save Markers to a text file.", ()) \
    Y(P, ViewMarkerlistTwo, ID_VIEW_MARKERLIST_TWO, Own, Markers, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Show &File / Marker List", "Show or hide the File / Marker List.", ()) \
    Y(P, ToolsStarttonegenerator, ID_TOOLS_STARTTONEGENERATOR, View, Sliders, NoSep, Sliders, 0, 107, L"Play Selected Tones", MenuKey, "&Play selected tones", "Play the selected overtone slider tones.", ()) \
    Y(P, ToolsStoptonegenerator, ID_TOOLS_STOPTONEGENERATOR, View, Sliders, NoSep, Sliders, 1, 108, L"Stop Playing Tones", MenuKey, "Stop playing tones", "Stop playing the overtone slider tones.", ()) \
    Y(P, ToolsDeselectalltones, ID_TOOLS_DESELECTALLTONES, View, Sliders, NoSep, NoIcon, 0, 109, L"Deselect all Tones", MenuKey, "&Deselect all tones", "Deselect all overtone slider tones.", ()) \
    Y(P, SlidersShowsliders, ID_SLIDERS_SHOWSLIDERS, ViewU, Sliders, Sep, NoIcon, 0, 130, L"Show Sliders", MenuKey, "Show sliders", "Show or hide the overtone sliders.", ()) \
    Y(P, SlidersSelectall, ID_SLIDERS_SELECTALL, Win, Sliders, NoSep, NoIcon, 0, 131, L"Select All Sliders", MenuKey, "&Select all sliders", "Select all overtone sliders.", ()) \
    Y(P, ToolbarFixslidersonscreen, ID_TOOLBAR_FIXSLIDERSONSCREEN, ViewU, Sliders, NoSep, Sliders, 2, 134, L"Fix Sliders on Screen", MenuKey, "&Fix overtone sliders on screen", "Lock Slider positions on screen (instead of placing them on the Timeline).", ()) \
    Y(P, UseTranscribeTool, ID_USE_TRANSCRIBE_TOOL, ViewU, Sliders, Sep, MenuImages, 8, 133, L"Use Note Transcription Tool", MenuKey, "Use Note &Transcription Tool", "Transcribe notes by drawing them on the Spectrogram.", ()) \
    Y(P, Insertnoteslider, ID_INSERTNOTESLIDER, ViewU, Sliders, NoSep, NoIcon, 0, 132, L"Insert Overtone Slider", MenuKey, "Insert &overtone slider at selection", "Create a new overtone slider at the current cursor position or selection.", (At(LongTermView, 10, NoSep))) \
    Y(P, ToolsDeletenoteslider, ID_TOOLS_DELETENOTESLIDER, ViewU, Sliders, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "D&elete selected overtone sliders", "Delete the selected overtone sliders.", ()) \
    Y(P, ToolsSpaceslidersevenlyacrossselection, ID_TOOLS_SPACESLIDERSEVENLYACROSSSELECTION, ViewU, Sliders, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Space sliders e&venly across selection", "Adjust the selected Overtone Sliders to all have the same width.", ()) \
    Y(P, SlidersSortascending, ID_SLIDERS_SORTASCENDING, ViewU, Sliders, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Sort sliders by pitch", "Sort the overtone sliders by their pitch.", ()) \
    Y(P, SlidersUselowestundertoneasfundamental, ID_SLIDERS_USELOWESTUNDERTONEASFUNDAMENTAL, ViewU, Sliders, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Swap &undertone with fundamental", "Make the lowest undertone the new fundamental frequency.", (At(NoteSlider, 1, NoSep), At(NoteSliderBrief, 1, NoSep))) \
    Y(P, FileLoadsliderlayout, ID_FILE_LOADSLIDERLAYOUT, View, Sliders, Sep, NoIcon, 0, -1, nullptr, MenuKey, "&Load overtone slider layout", "Load an overtone slider layout from a file.", ()) \
    Y(P, FileSavesliderlayout, ID_FILE_SAVESLIDERLAYOUT, View, Sliders, NoSep, NoIcon, 0, 8, L"Save Slider Layout", MenuKey, "S&ave overtone slider layout", "Save the overtone slider layout to a file.", ()) \
    Y(P, FileImportSlidersFromMidifile, ID_FILE_IMPORT_SLIDERS_FROM_MIDIFILE, View, Sliders, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Import slider layout from MIDI", "Create overtone sliders from the notes of a MIDI file.", ()) \
    Y(P, FileExportnoteslidersasmidi, ID_FILE_EXPORTNOTESLIDERSASMIDI, View, Sliders, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "E&xport overtone sliders as MIDI", "Export the overtone sliders as a MIDI file.", ()) \
    Y(P, ToolsRewindToStart, ID_TOOLS_REWIND_TO_START, View, Tools, NoSep, TransportVideo, 0, 94, L"Rewind to start", MenuKey, "Re&wind to start", "Jump to beginning of selection or recording.", ()) \
    Y(P, ToolsPlay, ID_TOOLS_PLAY, View, Tools, NoSep, TransportVideo, 1, 97, L"Play and Stop", MenuKey, "&Play", "Play the recording or the selection.", ()) \
    Y(P, ToolsStopanalyzer, ID_TOOLS_STOPANALYZER, View, Tools, NoSep, TransportVideo, 2, 98, L"Stop", MenuKey, "S&top", "Stop recording and playback.", ()) \
    Y(P, ToolsStartanalyzer, ID_TOOLS_STARTANALYZER, WinC, Tools, NoSep, TransportVideo, 3, 99, L"Record", MenuKey, "&Record", "Begin audio recording and analysis.", ()) \
    Y(P, ToolsForwardToEnd, ID_TOOLS_FORWARD_TO_END, View, Tools, NoSep, TransportVideo, 4, 102, L"Forward to end", MenuKey, "&Forward to end", "Jump to end of selection or file.", ()) \
    Y(P, ToolsLoopselection, ID_TOOLS_LOOPSELECTION, ViewU, Tools, Sep, MenuImages, 9, 106, L"Loop playback", MenuKey, "&Loop playback", "Repeat playback of selection continuously.", ()) \
    Y(P, Replaylasttake, ID_REPLAYLASTTAKE, View, Tools, NoSep, NoIcon, 0, 104, L"Replay last take", MenuKey, "Repla&y last take", "Play the last recorded take.", ()) \
    Y(P, ToolsSaveprofiles, ID_TOOLS_SAVEPROFILES, Own, Tools, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Save profile...", "Save the current settings as a profile.", ()) \
    Y(P, ToolsManageprofiles, ID_TOOLS_MANAGEPROFILES, Win, Tools, NoSep, NoIcon, 0, 110, L"ProfileManager", MenuKey, "&Manage profiles...", "Rename, delete and organize settings profiles.", ()) \
    Y(P, ToolsCustomizeToolbars, ID_TOOLS_CUSTOMIZE_TOOLBARS, Win, Tools, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Customize Toolbars...", "Choose the buttons of the toolbars.", ()) \
    Y(P, ToolsOptions, ID_TOOLS_OPTIONS, Win, Tools, Sep, Mainframe, 2, 111, L"Options", MenuKey, "&Settings...", "Change the program settings.", ()) \
    Y(P, WindowTilehorizontally, ID_WINDOW_TILEHORIZONTALLY, Win, Window, NoSep, Mainframe, 7, 122, L"Tile horizontally", MenuKey, "Tile stacked", "Arrange the recording windows one above the other.", ()) \
    Y(P, WindowTilevertically, ID_WINDOW_TILEVERTICALLY, Win, Window, NoSep, Mainframe, 8, 123, L"Tile vertically", MenuKey, "Tile side by side", "Arrange the recording windows side by side.", ()) \
    Y(P, WindowTilingOff, ID_WINDOW_TILING_OFF, Win, Window, NoSep, Mainframe, 9, 124, L"Maximize current window", MenuKey, "&Maximize current window", "Show the current recording window alone.", ()) \
    Y(P, WindowMovetabtootherpane, ID_WINDOW_MOVETABTOOTHERPANE, Win, Window, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "M&ove tab to other pane", "Move the current tab to the other pane.", ()) \
    Y(P, WindowNewwindowofcurrentfile, ID_WINDOW_NEWWINDOWOFCURRENTFILE, WinE, Window, Sep, Mainframe, 10, 121, L"NewWindowOnCurrentSelection", MenuKey, "&Store contents in second window", "Open selection in new window for comparison.", ()) \
    Y(P, WindowCloseAll, ID_WINDOW_CLOSE_ALL, Win, Window, Sep, NoIcon, 0, 125, L"Close all", MenuKey, "&Close all", "Close all recording windows.", ()) \
    Y(P, WindowCloseallbutactive, ID_WINDOW_CLOSEALLBUTACTIVE, Win, Window, NoSep, NoIcon, 0, 126, L"Close all but active", MenuKey, "Close a&ll but active", "Close all recording windows except the active one.", ()) \
    Y(P, HelpFinder, ID_HELP_FINDER, Win, Help, NoSep, MenuImages, 1, -1, nullptr, MenuKey, "&Help Topics", "Show the help topics.", ()) \
    Y(P, HelpShowQuickstart, ID_HELP_SHOW_QUICKSTART, Win, Help, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show &Quickstart Tutorial", "Show the quickstart tutorial.", ()) \
    Y(P, HelpShowWelcomeDialog, ID_HELP_SHOW_WELCOME_DIALOG, Win, Help, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Select &Window Layout", "Choose a window layout for a task.", ()) \
    Y(P, HelpEditTranslation, ID_HELP_EDIT_TRANSLATION, Win, Help, Sep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, "Edit the translation of the program.", ()) \
    Y(P, HelpReloadTranslation, ID_HELP_RELOAD_TRANSLATION, Win, Help, NoSep, NoIcon, 0, 60, L"Reload Language", MenuKey, nullptr, "Reload the translation of the program.", ()) \
    Y(P, HelpOpensamplefiles, ID_HELP_OPENSAMPLEFILES, Win, Help, Sep, NoIcon, 0, -1, nullptr, MenuKey, "&Open sample file...", "Open a sample recording.", ()) \
    Y(P, HelpSendsupportrequest, ID_HELP_SENDSUPPORTREQUEST, Win, Help, Sep, NoIcon, 0, -1, nullptr, MenuKey, "Send support &request...", "Send a support request to the makers of the program.", ()) \
    Y(P, HelpSupportWebsite, ID_HELP_SUPPORT_WEBSITE, Win, Help, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Technical &Support Website", "Open the technical support website.", ()) \
    Y(P, HelpCheckfornewversion, ID_HELP_CHECKFORNEWVERSION, Win, Help, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Check for &Updates", "Check whether a newer version of the program is available.", ()) \
    Y(P, AppAbout, ID_APP_ABOUT, Win, Help, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "&About Harmexa", "Display program information, version number and copyright.", ()) \
    Y(P, SnapoptionsSnaptomusicnotes, ID_SNAPOPTIONS_SNAPTOMUSICNOTES, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Snap to music notes", "Snap to the frequencies of the keys on the piano.", (At(SnapDropDown, 0, NoSep))) \
    Y(P, SnapoptionsSnaptospectralpeaks, ID_SNAPOPTIONS_SNAPTOSPECTRALPEAKS, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Snap to spectral peaks", "Snap to the nearest peak in the spectrum of the actual recording.", (At(SnapDropDown, 1, NoSep))) \
    Y(P, SlidersPianoSetsSlider, ID_SLIDERS_PIANO_SETS_SLIDER, WinC, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Piano sets active slider", "Pressing a Piano key sets the active Overtone Slider frequency.", (At(SnapDropDown, 2, Sep))) \
    Y(P, ToolbarScalelinear, ID_TOOLBAR_SCALELINEAR, DispU, NoMenu, NoSep, Scale, 0, 144, L"Linear Scale", WindowKey, "Linear Frequency Scale", "Use a linear frequency scale.", (At(PianoView, 0, NoSep), At(FrequencyScale, 5, Sep))) \
    Y(P, ToolbarScalelog, ID_TOOLBAR_SCALELOG, DispU, NoMenu, NoSep, Scale, 1, 145, L"Log Scale", WindowKey, "Log Frequency Scale", "Use a logarithmic frequency scale.", (At(PianoView, 1, NoSep), At(FrequencyScale, 6, NoSep))) \
    Y(P, ScaleVerticalSpectrum, ID_SCALEVERTICAL_SPECTRUM, DispU, NoMenu, NoSep, Scale, 2, -1, nullptr, MenuKey, "Vertical Spectrum", "Show Spectrum with vertical frequency axis.", (At(ShortTermView, 12, Sep), At(SpectrumDropDown, 12, Sep))) \
    Y(P, ScaleHorizontalSpectrum, ID_SCALEHORIZONTAL_SPECTRUM, DispU, NoMenu, NoSep, Scale, 3, -1, nullptr, MenuKey, "Horizontal Spectrum", "Show Spectrum with horizontal frequency axis", (At(ShortTermView, 13, NoSep), At(SpectrumDropDown, 13, NoSep))) \
    Y(P, ScaleVerticalSpectrogram, ID_SCALEVERTICAL_SPECTROGRAM, DispU, NoMenu, NoSep, Scale, 2, -1, nullptr, MenuKey, "Vertical Spectrogram", "Show Spectrogram with vertical frequency axis.", (At(LongTermView, 13, Sep), At(SpectrogramDropDown, 6, Sep))) \
    Y(P, ScaleHorizontalSpectrogram, ID_SCALEHORIZONTAL_SPECTROGRAM, DispU, NoMenu, NoSep, Scale, 3, -1, nullptr, MenuKey, "Horizontal Spectrogram", "Show Spectrogram with horizontal frequency axis.", (At(LongTermView, 14, NoSep), At(SpectrogramDropDown, 7, NoSep))) \
    Y(P, ToolbarShowNotename, ID_TOOLBAR_SHOW_NOTENAME, ViewU, NoMenu, NoSep, Sliders, 4, 146, L"Show Notename", MenuKey, "Show Note Name", "Display the nearest tempered tone to a slider, and the difference in cent.", ()) \
    Y(P, ToolbarShowFrequency, ID_TOOLBAR_SHOW_FREQUENCY, ViewU, NoMenu, NoSep, Sliders, 5, 147, L"Show Frequency", MenuKey, "Show Frequency", "Display the frequency of a slider in hertz.", ()) \
    Y(P, Usesharpaccidental, ID_USESHARPACCIDENTAL, ViewU, NoMenu, NoSep, Sliders, 6, 148, L"Use sharp accidental", MenuKey, "Use Sharp Accidental", "Use sharp (♯) instead of flat (♭) notation.", (At(StaffView, 0, NoSep))) \
    Y(P, ToolbarDrawTransparent, ID_TOOLBAR_DRAW_TRANSPARENT, ViewU, NoMenu, NoSep, Sliders, 7, 149, L"Transparent Sliders", MenuKey, "Draw Transparent", "Make overtone sliders transparent, so that the area underneath shines through.", ()) \
    Y(P, ToolbarDrawtempered, ID_TOOLBAR_DRAWTEMPERED, ViewU, NoMenu, NoSep, Sliders, 8, 151, L"Draw tempered lines", MenuKey, "Draw Tempered", "Display lines that correspond to each piano tone.", ()) \
    Y(P, ToolbarAnalyzerSpectrum, ID_TOOLBAR_ANALYZER_SPECTRUM, DispU, NoMenu, NoSep, Mainframe, 1, 136, L"Toggle Spectrum", MenuKey, "Toggle Short-term view", "Show or hide the Short-term view, which contains the Spectrum.", ()) \
    Y(P, SpectrumPoints, IDC_SPECTRUM_POINTS, Own, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Points", "Points", ()) \
    Y(P, SpectrumLines, IDC_SPECTRUM_LINES, Own, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Lines", "Lines", ()) \
    Y(P, SpectrumMonochrome, IDC_SPECTRUM_MONOCHROME, Own, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Monochrome Area", "Monochrome Area", ()) \
    Y(P, SpectrumColored, IDC_SPECTRUM_COLORED, Own, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Colored Area", "Colored Area", ()) \
    Y(P, SpectrumStacked, IDC_SPECTRUM_STACKED, Own, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Stacked Colors", "Stacked Colors", ()) \
    Y(P, ToolbarSnaptotempered, ID_TOOLBAR_SNAPTOTEMPERED, ViewU, NoMenu, NoSep, Sliders, 9, 150, L"Snap to tempered", MenuKey, "Toggle Cursor and Slider Snapping", "If set, sliders and the cursor will snap to the nearest spectral peak or piano note. Click on the arrow to choose the snap target.", ()) \
    Y(P, ToolbarAnalyzerSpectrogram, ID_TOOLBAR_ANALYZER_SPECTROGRAM, DispU, NoMenu, NoSep, Mainframe, 0, -1, nullptr, MenuKey, "Toggle Long-term view", "Show or hide the Long-term view, which contains the Spectrogram.", ()) \
    Y(P, MarkersSearch, ID_MARKERS_SEARCH, Own, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Search", "Search markers", ()) \
    Y(P, ZoominCurrent, ID_ZOOMIN_CURRENT, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, WindowKey, "Zoom in current view", "Zoom in current view or scale", ()) \
    Y(P, ZoomoutCurrent, ID_ZOOMOUT_CURRENT, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, WindowKey, "Zoom out current view", "Zoom out current view or scale", ()) \
    Y(P, OptionsAudio, ID_OPTIONS_AUDIO, Win, NoMenu, NoSep, NoIcon, 0, 154, L"Recording Settings", WindowKey, "Audio Settings", nullptr, ()) \
    Y(P, OptionsDevice, ID_OPTIONS_DEVICE, Win, NoMenu, NoSep, NoIcon, 0, 155, L"Playback Settings", WindowKey, "Device Settings", nullptr, ()) \
    Y(P, OptionsAnalyzer, ID_OPTIONS_ANALYZER, Win, NoMenu, NoSep, NoIcon, 0, 156, L"Analyzer Settings", WindowKey, "Analyzer Settings", nullptr, ()) \
    Y(P, OptionsAnalyzerview, ID_OPTIONS_ANALYZERVIEW, Win, NoMenu, NoSep, NoIcon, 0, 157, L"Analyzer View", WindowKey, "Analyzer View Settings", nullptr, ()) \
    Y(P, OptionsColormap, ID_OPTIONS_COLORMAP, Win, NoMenu, NoSep, NoIcon, 0, 158, L"Colormap Editor", WindowKey, "Colormap Settings", nullptr, ()) \
    Y(P, OptionsScale, ID_OPTIONS_SCALE, Win, NoMenu, NoSep, NoIcon, 0, 159, L"Scale", WindowKey, "Scale Settings", nullptr, ()) \
    Y(P, OptionsSliders, ID_OPTIONS_SLIDERS, Win, NoMenu, NoSep, NoIcon, 0, 160, L"Sliders", WindowKey, "Slider Settings", nullptr, ()) \
    Y(P, EditReinsertsilence, ID_EDIT_REINSERTSILENCE, View, NoMenu, NoSep, NoIcon, 0, 35, L"Reinsert silence", WindowKey, "Reinsert Silence", nullptr, ()) \
    Y(P, ToolsCenterOnReticule, ID_TOOLS_CENTER_ON_RETICULE, View, NoMenu, NoSep, NoIcon, 0, 44, L"Center on reticule", WindowKey, "Center on reticule", nullptr, ()) \
    Y(P, ToggleLanguage, ID_TOGGLE_LANGUAGE, Win, NoMenu, NoSep, NoIcon, 0, 59, L"Toggle Language", WindowKey, "Toggle Language", "Switch to the next available language", ()) \
    Y(P, FileSavedatapoint, ID_FILE_SAVEDATAPOINT, View, NoMenu, NoSep, NoIcon, 0, 12, L"Export Data Hotkey", WindowKey, "Save Data Point", "Save harmonic intensities at current cursor location to selected csv file", ()) \
    Y(P, MarkerInsertrangemarker, ID_MARKER_INSERTRANGEMARKER, View, NoMenu, NoSep, NoIcon, 0, 79, L"Add Range Marker", WindowKey, "Insert Range Marker", nullptr, ()) \
    Y(P, MarkerSearch, ID_MARKER_SEARCH, Win, NoMenu, NoSep, NoIcon, 0, 88, L"Search Markers", WindowKey, "Marker Search", "Search markers", ()) \
    Y(P, MarkerEditcurrent, ID_MARKER_EDITCURRENT, Win, NoMenu, NoSep, NoIcon, 0, 89, L"Edit Current Marker", WindowKey, "Edit Current Marker", "Edit the text of the current marker", ()) \
    Y(P, MarkerEditfiledescription, ID_MARKER_EDITFILEDESCRIPTION, View, NoMenu, NoSep, NoIcon, 0, 90, L"Edit File Description", WindowKey, "Edit Marker File Description", nullptr, ()) \
    Y(P, MarkersZoomtopreviousmarker, ID_MARKERS_ZOOMTOPREVIOUSMARKER, Win, NoMenu, NoSep, NoIcon, 0, 85, L"Zoom To Previous Marker", WindowKey, "Zoom to Previous Marker", "Highlight the previous marker and zoom to its range.", ()) \
    Y(P, MarkersZoomtonextmarker, ID_MARKERS_ZOOMTONEXTMARKER, Win, NoMenu, NoSep, NoIcon, 0, 86, L"Zoom To Next Marker", WindowKey, "Zoom to Next Marker", "Highlight the next marker and zoom to its range.", ()) \
    Y(P, ToolsRewindPage, ID_TOOLS_REWIND_PAGE, View, NoMenu, NoSep, NoIcon, 0, 95, L"Rewind page", WindowKey, "Rewind Page", nullptr, ()) \
    Y(P, ToolsRewind, ID_TOOLS_REWIND, View, NoMenu, NoSep, NoIcon, 0, 96, L"Rewind", WindowKey, "Rewind", "Rewind", ()) \
    Y(P, ToolsForward, ID_TOOLS_FORWARD, View, NoMenu, NoSep, NoIcon, 0, 100, L"Forward", WindowKey, "Forward", "Forward", ()) \
    Y(P, ToolsForwardPage, ID_TOOLS_FORWARD_PAGE, View, NoMenu, NoSep, NoIcon, 0, 101, L"Forward page", WindowKey, "Forward Page", nullptr, ()) \
    Y(P, ToolsRewindStartOfFile, ID_TOOLS_REWIND_START_OF_FILE, Win, NoMenu, NoSep, NoIcon, 0, 93, L"Rewind to start of file", WindowKey, "Go to start of file", "Move the cursor to the start of the file (even if there is a selection).", ()) \
    Y(P, ToolsForwardEndOfFile, ID_TOOLS_FORWARD_END_OF_FILE, Win, NoMenu, NoSep, NoIcon, 0, 103, L"Forward to end of file", WindowKey, "Go to end of file", "Move the cursor to the end of file (even if there is a selection).", ()) \
    Y(P, VolumeIncreaseinput, ID_VOLUME_INCREASEINPUT, Win, NoMenu, NoSep, NoIcon, 0, 113, L"Increase input volume", WindowKey, "Volume Increase Input", nullptr, ()) \
    Y(P, VolumeDecreaseinput, ID_VOLUME_DECREASEINPUT, Win, NoMenu, NoSep, NoIcon, 0, 114, L"Decrease input volume", WindowKey, "Volume Decrease Input", nullptr, ()) \
    Y(P, VolumeIncreaseoutput, ID_VOLUME_INCREASEOUTPUT, Win, NoMenu, NoSep, NoIcon, 0, 115, L"Increase output volume", WindowKey, "Volume Increase Output", nullptr, ()) \
    Y(P, VolumeDecreaseoutput, ID_VOLUME_DECREASEOUTPUT, Win, NoMenu, NoSep, NoIcon, 0, 116, L"Decrease output volume", WindowKey, "Volume Decrease Output", nullptr, ()) \
    Y(P, Normalizespectrum, ID_NORMALIZESPECTRUM, View, NoMenu, NoSep, NoIcon, 0, 139, L"Toggle Normalized Spectrum", WindowKey, "Toggle Normalize Spectrum", "Toggle between normalized and unnormalized spectrum display", ()) \
    Y(P, DisplayAnalyzerOff, ID_DISPLAY_ANALYZER_OFF, View, NoMenu, NoSep, NoIcon, 0, 140, L"Disable Analyzer Display", WindowKey, "Display Analyzer Off", nullptr, ()) \
    Y(P, DisplayShowonlyspectrogram, ID_DISPLAY_SHOWONLYSPECTROGRAM, View, NoMenu, NoSep, NoIcon, 0, 141, L"Show Spectrogram", WindowKey, "Show Only Spectrogram", "Display only the Spectrogram", ()) \
    Y(P, DisplayShowonlyspectrum, ID_DISPLAY_SHOWONLYSPECTRUM, View, NoMenu, NoSep, NoIcon, 0, 142, L"Show Spectrum", WindowKey, "Show Only Spectrum", "Display only the Spectrum", ()) \
    Y(P, DisplayShowSpectrogramSpectrum, ID_DISPLAY_SHOW_SPECTROGRAM_SPECTRUM, View, NoMenu, NoSep, NoIcon, 0, 143, L"Show Spectrogram and Spectrum", WindowKey, "Display Show Spectrogram Spectrum", nullptr, ()) \
    Y(P, ProfilesProfile00, ID_PROFILES_PROFILE00, Own, NoMenu, NoSep, NoIcon, 0, 162, L"SelectProfile00", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile01, ID_PROFILES_PROFILE01, Own, NoMenu, NoSep, NoIcon, 0, 163, L"SelectProfile01", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile02, ID_PROFILES_PROFILE02, Own, NoMenu, NoSep, NoIcon, 0, 164, L"SelectProfile02", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile03, ID_PROFILES_PROFILE03, Own, NoMenu, NoSep, NoIcon, 0, 165, L"SelectProfile03", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile04, ID_PROFILES_PROFILE04, Own, NoMenu, NoSep, NoIcon, 0, 166, L"SelectProfile04", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile05, ID_PROFILES_PROFILE05, Own, NoMenu, NoSep, NoIcon, 0, 167, L"SelectProfile05", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile06, ID_PROFILES_PROFILE06, Own, NoMenu, NoSep, NoIcon, 0, 168, L"SelectProfile06", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile07, ID_PROFILES_PROFILE07, Own, NoMenu, NoSep, NoIcon, 0, 169, L"SelectProfile07", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile08, ID_PROFILES_PROFILE08, Own, NoMenu, NoSep, NoIcon, 0, 170, L"SelectProfile08", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile09, ID_PROFILES_PROFILE09, Own, NoMenu, NoSep, NoIcon, 0, 171, L"SelectProfile09", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile10, ID_PROFILES_PROFILE10, Own, NoMenu, NoSep, NoIcon, 0, 172, L"SelectProfile10", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile11, ID_PROFILES_PROFILE11, Own, NoMenu, NoSep, NoIcon, 0, 173, L"SelectProfile11", WindowKey, nullptr, nullptr, ()) \
    Y(P, ProfilesProfile12, ID_PROFILES_PROFILE12, Own, NoMenu, NoSep, NoIcon, 0, 174, L"SelectProfile12", WindowKey, nullptr, nullptr, ()) \
    Y(P, ToolsUseVideo, ID_TOOLS_USE_VIDEO, Win, NoMenu, NoSep, TransportVideo, 5, 105, L"UseVideo", MenuKey, "Use Video", "Toggle video recording.", ()) \
    Y(P, SoundgeneratorStartplayback, ID_SOUNDGENERATOR_STARTPLAYBACK, Win, NoMenu, NoSep, VowelChartTransport, 0, -1, nullptr, MenuKey, "Play Sound Generator", "Start playback of the sound generator with the selected profile.", ()) \
    Y(P, SoundgeneratorStop, ID_SOUNDGENERATOR_STOP, Win, NoMenu, NoSep, VowelChartTransport, 1, -1, nullptr, MenuKey, "Stop", "Stop sound generator playback.", ()) \
    Y(P, SoundgeneratorRecord, ID_SOUNDGENERATOR_RECORD, WinC, NoMenu, NoSep, VowelChartTransport, 2, -1, nullptr, MenuKey, "Record Tone Generator", "Start recording from the tone generator (which includes the piano, overtone sliders, and the vowel chart).", ()) \
    Y(P, VowelchartAddnodes, ID_VOWELCHART_ADDNODES, WinC, NoMenu, NoSep, VowelChartTransport, 3, -1, nullptr, MenuKey, "Add Resonance Path Nodes", "Add Resonance Path Nodes", ()) \
    Y(P, VowelchartDeletenode, ID_VOWELCHART_DELETENODE, WinU, NoMenu, NoSep, VowelChartTransport, 4, -1, nullptr, MenuKey, "Delete Resonance Path Node", "Delete Resonance Path Node", ()) \
    Y(P, ViewResetwindowlayout, ID_VIEW_RESETWINDOWLAYOUT, View, NoMenu, NoSep, NoIcon, 0, 57, L"Reset Window Layout", MenuKey, "Reset Window Layout", "Restore Window Layout to default settings to make all views visible", ()) \
    Y(P, WindowNext, ID_WINDOW_NEXT, Win, NoMenu, NoSep, NoIcon, 0, 127, L"Activate Next Window", WindowKey, "Next Window", nullptr, ()) \
    Y(P, WindowPrevious, ID_WINDOW_PREVIOUS, Win, NoMenu, NoSep, NoIcon, 0, 128, L"Activate Previous Window", WindowKey, "Previous Window", nullptr, ()) \
    Y(P, DisplaySpectrum, ID_DISPLAY_SPECTRUM, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Short-term Spectrum", "Show the spectrum for the current cursor position.", (At(ShortTermView, 0, NoSep), At(SpectrumDropDown, 0, NoSep))) \
    Y(P, DisplaySmoothedSpectrum, ID_DISPLAY_SMOOTHED_SPECTRUM, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Smoothed Short-term Spectrum", "Show a smoothed spectrum for the current cursor position.", (At(ShortTermView, 1, NoSep), At(SpectrumDropDown, 1, NoSep))) \
    Y(P, DisplayAveragespectrum, ID_DISPLAY_AVERAGESPECTRUM, ViewU, NoMenu, NoSep, NoIcon, 0, 138, L"Toggle Average Spectrum", MenuKey, "Long-term Average Spectra", "Display the Long-Term Average Spectrum (LTAS) for the current selection and for checked Markers.", (At(ShortTermView, 2, Sep), At(SpectrumDropDown, 2, Sep))) \
    Y(P, DisplaySmoothedAverageSpectra, ID_DISPLAY_SMOOTHED_AVERAGE_SPECTRA, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Smoothed Average Spectra", "Display smoothed versions of the current Long-term Average Spectrum, and of the average spectra of checked Markers.", (At(ShortTermView, 3, NoSep), At(SpectrumDropDown, 3, NoSep))) \
    Y(P, DisplayPitchOnSpectrum, ID_DISPLAY_PITCH_ON_SPECTRUM, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Fundamental Pitch", "Show the fundamental pitch on the Spectrum.", (At(ShortTermView, 4, Sep), At(SpectrumDropDown, 4, Sep))) \
    Y(P, DisplayUnfilteredSpectrum, ID_DISPLAY_UNFILTERED_SPECTRUM, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Unfiltered Spectrum", "Show the spectrum without the frequency filters.", (At(ShortTermView, 5, NoSep), At(SpectrumDropDown, 5, NoSep))) \
    Y(P, DisplayResonanceCurve, ID_DISPLAY_RESONANCE_CURVE, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Generator Resonances", "Show the resonances of the sound generator on the Spectrum.", (At(ShortTermView, 6, NoSep), At(SpectrumDropDown, 6, NoSep))) \
    Y(P, SpectrumcontextNormalizespectrum, ID_SPECTRUMCONTEXT_NORMALIZESPECTRUM, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Normalize Spectrum", "Scale Spectrum to maximum intensity.", (At(ShortTermView, 7, Sep), At(SpectrumIntensityScale, 0, NoSep), At(SpectrumDropDown, 7, Sep))) \
    Y(P, SpectrumcontextLabelharmonics, ID_SPECTRUMCONTEXT_LABELHARMONICS, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Label harmonics", nullptr, (At(ShortTermView, 8, Sep), At(SpectrumDropDown, 8, Sep))) \
    Y(P, SpectrumcontextWritecursorinfo, ID_SPECTRUMCONTEXT_WRITECURSORINFO, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show text display", "Show the values at the cursor as text on the Spectrum.", (At(ShortTermView, 9, NoSep), At(SpectrumDropDown, 9, NoSep))) \
    Y(P, ViewSpectrumPiano, ID_VIEW_SPECTRUM_PIANO, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "&Piano", "Show or hide the Piano beside the Spectrum.", (At(ShortTermView, 10, Sep), At(SpectrumDropDown, 10, Sep))) \
    Y(P, ViewSpectrumAmbitusview, ID_VIEW_SPECTRUM_AMBITUSVIEW, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "S&taff View", "Show or hide the Staff View beside the Spectrum.", (At(ShortTermView, 11, NoSep), At(SpectrumDropDown, 11, NoSep))) \
    Y(P, ViewHideShorttermView, ID_VIEW_HIDE_SHORTTERM_VIEW, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Short-term view", "Hide the Short-term view.", (At(ShortTermView, 14, Sep))) \
    Y(P, DisplaySpectrogram, ID_DISPLAY_SPECTROGRAM, ViewU, NoMenu, NoSep, NoIcon, 0, 137, L"Toggle Spectrogram", MenuKey, "Spectrogram", "Show or hide the Spectrogram.", (At(LongTermView, 0, NoSep), At(SpectrogramDropDown, 0, NoSep))) \
    Y(P, DisplayPitchOnSpectrogram, ID_DISPLAY_PITCH_ON_SPECTROGRAM, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Fundamental Pitch", "Show the fundamental pitch on the Spectrogram.", (At(LongTermView, 1, NoSep), At(SpectrogramDropDown, 1, NoSep))) \
    Y(P, DisplayMeanPitch, ID_DISPLAY_MEAN_PITCH, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Mean Pitch", "Show the mean pitch of the selection on the Spectrogram.", (At(LongTermView, 2, NoSep), At(SpectrogramDropDown, 2, NoSep))) \
    Y(P, DisplaySpectrogramPeaks, ID_DISPLAY_SPECTROGRAM_PEAKS, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Spectral Peaks", nullptr, (At(LongTermView, 3, Sep), At(SpectrogramDropDown, 3, Sep))) \
    Y(P, DisplaySpectrogramGeneratorResonances, ID_DISPLAY_SPECTROGRAM_GENERATOR_RESONANCES, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Generator Resonances", nullptr, (At(LongTermView, 4, NoSep))) \
    Y(P, ViewHideLongtermView, ID_VIEW_HIDE_LONGTERM_VIEW, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Long-term view", "Hide the Long-term view.", (At(LongTermView, 15, Sep))) \
    Y(P, Repeatalloctaves, ID_REPEATALLOCTAVES, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Repeat all octaves", "Repeat all octaves in the Staff View.", (At(StaffView, 1, NoSep))) \
    Y(P, Displaystafflinesandclef, ID_DISPLAYSTAFFLINESANDCLEF, ViewU, NoMenu, NoSep, MenuImages, 6, -1, nullptr, MenuKey, "Display staff lines and clef", "Display staff lines and clef in the Staff View.", (At(StaffView, 2, NoSep))) \
    Y(P, ShowCurrentNote, ID_SHOW_CURRENT_NOTE, DispU, NoMenu, NoSep, NoIcon, 0, 152, L"Track current note", WindowKey, "Track current note", nullptr, (At(StaffView, 3, NoSep), At(PianoView, 2, Sep))) \
    Y(P, Editfundamentalrangescheme, ID_EDITFUNDAMENTALRANGESCHEME, WinE, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Edit fundamental ranges", "Edit the fundamental frequency ranges of the voice types.", (At(StaffView, 4, Sep))) \
    Y(P, ViewHideStaffView, ID_VIEW_HIDE_STAFF_VIEW, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Staff View", "Hide the Staff View.", (At(StaffView, 5, Sep))) \
    Y(P, ViewHideSpectrumStaffView, ID_VIEW_HIDE_SPECTRUM_STAFF_VIEW, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Staff View", nullptr, (At(StaffView, 6, NoSep))) \
    Y(P, ViewHidePiano, ID_VIEW_HIDE_PIANO, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Piano", nullptr, (At(PianoView, 3, Sep))) \
    Y(P, ViewHideSpectrumPiano, ID_VIEW_HIDE_SPECTRUM_PIANO, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Piano", nullptr, (At(PianoView, 4, NoSep))) \
    Y(P, Verticalscaletext, ID_VERTICALSCALETEXT, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Use vertical scale labels", "Write the labels of the scales vertically.", (At(ValueScale, 0, NoSep), At(SpectrumIntensityScale, 1, NoSep), At(SpectrogramTimeScale, 0, NoSep), At(FrequencyScale, 4, Sep), At(AmplitudeScale, 2, NoSep))) \
    Y(P, ViewHideSpectrumIntensityScale, ID_VIEW_HIDE_SPECTRUM_INTENSITY_SCALE, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Intensity Scale", "Hide the Intensity Scale.", (At(SpectrumIntensityScale, 2, Sep))) \
    Y(P, ViewHideSpectrogramTimeScale, ID_VIEW_HIDE_SPECTROGRAM_TIME_SCALE, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Spectrogram Time Scale", "Hide the Time Scale of the Spectrogram.", (At(SpectrogramTimeScale, 1, Sep))) \
    Y(P, ViewHideTimelineTimeScale, ID_VIEW_HIDE_TIMELINE_TIME_SCALE, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Timeline Time Scale", "Hide the Time Scale of the Timeline.", (At(TimelineTimeScale, 0, NoSep))) \
    Y(P, ViewHideSecondaryTimeScale, ID_VIEW_HIDE_SECONDARY_TIME_SCALE, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Secondary Time Scale", "Hide the Secondary Time Scale.", (At(SecondaryTimeScale, 0, NoSep))) \
    Y(P, NoteslidercontextSetfrequency, ID_NOTESLIDERCONTEXT_SETFREQUENCY, ViewAs, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Set Frequency", nullptr, (At(NoteSlider, 0, NoSep), At(NoteSliderBrief, 0, NoSep))) \
    Y(P, NoteslidercontextSelecttimerangeofthisslider, ID_NOTESLIDERCONTEXT_SELECTTIMERANGEOFTHISSLIDER, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "&Select time range of this slider", "Set the current selection to the time range of this slider", (At(NoteSlider, 2, NoSep))) \
    Y(P, NoteslidercontextDeletethisnoteslider, ID_NOTESLIDERCONTEXT_DELETETHISNOTESLIDER, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "&Delete this overtone slider", "Delete this overtone slider", (At(NoteSlider, 3, NoSep), At(NoteSliderBrief, 2, NoSep))) \
    Y(P, NoteslidercontextLocklabelformat, ID_NOTESLIDERCONTEXT_LOCKLABELFORMAT, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "&Lock label format", "Keep the label format of this slider.", (At(NoteSlider, 4, NoSep))) \
    Y(P, FreqscaleNewruler, ID_FREQSCALE_NEWRULER, View, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Insert new ruler here", "Insert a new ruler at this position", (At(FrequencyScale, 0, NoSep))) \
    Y(P, FreqscaleDeleteruler, ID_FREQSCALE_DELETERULER, View, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Delete this ruler", "Delete this ruler", (At(FrequencyScale, 1, NoSep))) \
    Y(P, ViewHideFrequencyScale, ID_VIEW_HIDE_FREQUENCY_SCALE, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Frequency Scale", "Hide the Frequency Scale.", (At(FrequencyScale, 7, Sep))) \
    Y(P, VowelchartcontextDisplayResonanceCurve, ID_VOWELCHARTCONTEXT_DISPLAY_RESONANCE_CURVE, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display Generator Resonances", "Display the resonances of the sound generator on the Vowel Chart.", (At(VowelChart, 1, NoSep))) \
    Y(P, VowelchartcontextResetvoice, ID_VOWELCHARTCONTEXT_RESETVOICE, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Reset resonances to default", "Reset the resonances of the sound generator to their defaults.", (At(VowelChart, 2, NoSep))) \
    Y(P, VowelchartcontextDeleteAllPathnodes, ID_VOWELCHARTCONTEXT_DELETE_ALL_PATHNODES, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Delete all resonance path nodes", "Delete all resonance path nodes.", (At(VowelChart, 4, NoSep))) \
    Y(P, VowelchartcontextShowresonancematrix, ID_VOWELCHARTCONTEXT_SHOWRESONANCEMATRIX, DispU, NoMenu, NoSep, VowelChartTransport, 8, -1, nullptr, MenuKey, "Show Harmonic Matrix", "If checked, show the vowel chart control panel to set the source parameters and resonance frequencies.", (At(VowelChart, 5, Sep))) \
    Y(P, VowelchartcontextShowharmonicvowels, ID_VOWELCHARTCONTEXT_SHOWHARMONICVOWELS, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show Harmonic Vowels", "If checked, display vowels whose resonance frequencies have an integer ratio.", (At(VowelChart, 6, NoSep))) \
    Y(P, VowelchartcontextLogarithmic, ID_VOWELCHARTCONTEXT_LOGARITHMIC, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Logarithmic scale", "If checked, the Vowel Chart will use a logarithmic frequency scale. Otherwise, the linear frequency scale will be used.", (At(VowelChart, 7, NoSep))) \
    Y(P, VowelchartcontextEditvowelpositions, ID_VOWELCHARTCONTEXT_EDITVOWELPOSITIONS, WinC, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Edit vowel positions", "Edit vowel positions", (At(VowelChart, 8, Sep))) \
    Y(P, VowelchartcontextEditfrequencyranges, ID_VOWELCHARTCONTEXT_EDITFREQUENCYRANGES, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Open vowel chart options...", "Open the options of the Vowel Chart.", (At(VowelChart, 9, NoSep))) \
    Y(P, ViewHideVowelChart, ID_VIEW_HIDE_VOWEL_CHART, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Vowel Chart", "Hide the Vowel Chart.", (At(VowelChart, 10, Sep))) \
    Y(P, MarkersSelectAll, ID_MARKERS_SELECT_ALL, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Check all markers", "Check all markers for comparison.", (At(MarkerList, 0, NoSep))) \
    Y(P, MarkercontextExploreFolder, ID_MARKERCONTEXT_EXPLORE_FOLDER, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Open containing folder", "Open the folder that contains this file in the file manager.", (At(MarkerList, 2, Sep))) \
    Y(P, MarkercontextDelete, ID_MARKERCONTEXT_DELETE, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Delete this marker", nullptr, (At(MarkerList, 8, Sep))) \
    Y(P, MarkersRemoveMissingFiles, ID_MARKERS_REMOVE_MISSING_FILES, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Remove entries for missing files", nullptr, (At(MarkerList, 9, NoSep))) \
    Y(P, ViewHideMarkerlist, ID_VIEW_HIDE_MARKERLIST, Win, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide File / Marker List", "Hide the File / Marker List.", (At(MarkerList, 10, Sep))) \
    Y(P, AmplitudescaleNewruler, ID_AMPLITUDESCALE_NEWRULER, View, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Insert new ruler here", "Insert a new ruler at this position", (At(AmplitudeScale, 0, NoSep))) \
    Y(P, AmplitudescaleDeleteruler, ID_AMPLITUDESCALE_DELETERULER, View, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Delete this ruler", "Delete this ruler", (At(AmplitudeScale, 1, NoSep))) \
    Y(P, WaveformSymmetricLinear, ID_WAVEFORM_SYMMETRIC_LINEAR, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Symmetric Layout + Linear Amplitude", "Waveform has a symmetric layout. Amplitude is linear.", (At(AmplitudeScale, 3, Sep), At(Waveform, 0, NoSep), At(Timeline, 0, NoSep))) \
    Y(P, WaveformSymmetricDecibel, ID_WAVEFORM_SYMMETRIC_DECIBEL, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Symmetric Layout + Decibel Amplitude", "Waveform has a symmetric layout. Amplitude is logarithmic.", (At(AmplitudeScale, 4, NoSep), At(Waveform, 1, NoSep), At(Timeline, 1, NoSep))) \
    Y(P, WaveformSkylineLinear, ID_WAVEFORM_SKYLINE_LINEAR, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Skyline Layout + Linear Amplitude", "Waveform has an asymmetric layout. Amplitude is linear.", (At(AmplitudeScale, 5, NoSep), At(Waveform, 2, NoSep), At(Timeline, 2, NoSep))) \
    Y(P, WaveformSkylineDecibel, ID_WAVEFORM_SKYLINE_DECIBEL, ViewU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Skyline Layout + Decibel Amplitude", "Waveform has an asymmetric layout. Amplitude is logarithmic.", (At(AmplitudeScale, 6, NoSep), At(Waveform, 3, NoSep), At(Timeline, 3, NoSep))) \
    Y(P, ViewHideAmplitudeScale, ID_VIEW_HIDE_AMPLITUDE_SCALE, View, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Amplitude Scale", nullptr, (At(AmplitudeScale, 7, Sep))) \
    Y(P, ViewHideWaveform, ID_VIEW_HIDE_WAVEFORM, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Waveform", "Hide the Waveform.", (At(Waveform, 4, Sep))) \
    Y(P, ViewTimelineAmplitudescale, ID_VIEW_TIMELINE_AMPLITUDESCALE, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Timeline Amplitude Scale", nullptr, (At(Timeline, 4, Sep))) \
    Y(P, ViewHideTimeline, ID_VIEW_HIDE_TIMELINE, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Timeline", "Hide the Timeline.", (At(Timeline, 6, Sep))) \
    Y(P, EggDisplayAudio, ID_EGG_DISPLAY_AUDIO, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display Audio", "Display the audio signal.", (At(ShortTermEgg, 0, NoSep))) \
    Y(P, EggDisplayDAudio, ID_EGG_DISPLAY_D_AUDIO, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display Audio Derivative", "Display the derivative of the audio signal.", (At(ShortTermEgg, 1, NoSep))) \
    Y(P, EggDisplayEgg, ID_EGG_DISPLAY_EGG, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display EGG", "Display the EGG signal.", (At(ShortTermEgg, 2, Sep))) \
    Y(P, EggDisplayDEgg, ID_EGG_DISPLAY_D_EGG, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display EGG Derivative", "Display the derivative of the EGG signal.", (At(ShortTermEgg, 3, NoSep))) \
    Y(P, EggCqUseDeggPeaks, ID_EGG_CQ_USE_DEGG_PEAKS, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "CQ Method: Use dEGG Peaks", "Compute the contact quotient from the peaks of the EGG derivative.", (At(ShortTermEgg, 4, Sep))) \
    Y(P, ViewHideShorttermEgg, ID_VIEW_HIDE_SHORTTERM_EGG, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Short-term Audio/EGG", "Hide the Short-term Audio/EGG view.", (At(ShortTermEgg, 5, Sep))) \
    Y(P, EggHistoryEggWavegram, ID_EGG_HISTORY_EGG_WAVEGRAM, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display EGG Wavegram", "Display the EGG wavegram.", (At(EggHistory, 0, NoSep))) \
    Y(P, EggHistoryDeggWavegram, ID_EGG_HISTORY_DEGG_WAVEGRAM, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display dEGG Wavegram", "Display the wavegram of the EGG derivative.", (At(EggHistory, 1, NoSep))) \
    Y(P, EggHistoryCq, ID_EGG_HISTORY_CQ, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display Contact Quotient", "Display the contact quotient over time.", (At(EggHistory, 2, Sep))) \
    Y(P, EggHistoryDeggMax, ID_EGG_HISTORY_DEGG_MAX, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display Closing / dEGG Max", "Display peak closing velocities over time.", (At(EggHistory, 3, NoSep))) \
    Y(P, EggHistoryDeggMin, ID_EGG_HISTORY_DEGG_MIN, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Display Opening / dEGG Min", "Display peak opening velocities over time.", (At(EggHistory, 4, NoSep))) \
    Y(P, ViewHideEggHistory, ID_VIEW_HIDE_EGG_HISTORY, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide EGG History", "Hide the EGG History view.", (At(EggHistory, 5, Sep))) \
    Y(P, VibratoRate, ID_VIBRATO_RATE, WinC, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show Rate", "Show the vibrato rate.", (At(VibratoView, 0, NoSep))) \
    Y(P, VibratoExtent, ID_VIBRATO_EXTENT, WinC, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show Extent", "Show the vibrato extent.", (At(VibratoView, 1, NoSep))) \
    Y(P, VibratoCycles, ID_VIBRATO_CYCLES, DispU, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "Show individual cycles", "Show the individual vibrato cycles.", (At(VibratoView, 2, NoSep))) \
    Y(P, ViewHideVibratoView, ID_VIEW_HIDE_VIBRATO_VIEW, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Vibrato view", "Hide the Vibrato view.", (At(VibratoView, 3, Sep))) \
    Y(P, ViewHideColorLegend, ID_VIEW_HIDE_COLOR_LEGEND, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Color Legend", "Hide the Color Legend.", (At(ColorLegend, 0, NoSep))) \
    Y(P, ViewHideMarkersSpectrogram, ID_VIEW_HIDE_MARKERS_SPECTROGRAM, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Spectrogram Markers", "Hide the markers on the Spectrogram.", (At(SpectrogramMarkers, 0, NoSep))) \
    Y(P, ViewHideMarkersTimeline, ID_VIEW_HIDE_MARKERS_TIMELINE, Disp, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, "hide Timeline Markers", "Hide the markers on the Timeline.", (At(TimelineMarkers, 0, NoSep))) \
    Y(P, TakeScreenshot, ID_TAKE_SCREENSHOT, NoAction, NoMenu, NoSep, NoIcon, 0, 11, L"Screenshot Hotkey", MenuKey, nullptr, nullptr, ()) \
    Y(P, Sendscreenshotemail, ID_SENDSCREENSHOTEMAIL, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, FileSaveasWav, ID_FILE_SAVEAS_WAV, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, FileSaveasFlac, ID_FILE_SAVEAS_FLAC, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, FileSaveasOgg, ID_FILE_SAVEAS_OGG, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, FileSaveasMp3, ID_FILE_SAVEAS_MP3, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, FileSaveasMp4, ID_FILE_SAVEAS_MP4, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, SendemailAsOgg, ID_SENDEMAIL_AS_OGG, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, SendemailAsMp3, ID_SENDEMAIL_AS_MP3, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, SaveCopyAsOgg, ID_SAVE_COPY_AS_OGG, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, SaveCopyAsMp3, ID_SAVE_COPY_AS_MP3, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, Shiftaddselectionleft, ID_SHIFTADDSELECTIONLEFT, NoAction, NoMenu, NoSep, NoIcon, 0, 25, L"Select Add Left", MenuKey, nullptr, nullptr, ()) \
    Y(P, Shiftaddselectionright, ID_SHIFTADDSELECTIONRIGHT, NoAction, NoMenu, NoSep, NoIcon, 0, 26, L"Select Add Right", MenuKey, nullptr, nullptr, ()) \
    Y(P, NoteMin, IDC_NOTE_MIN, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, NoteMax, IDC_NOTE_MAX, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, ToolsSelectprofile, ID_TOOLS_SELECTPROFILE, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, ChannelDisplay, ID_CHANNEL_DISPLAY, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, VideoGotoPreviousFrame, ID_VIDEO_GOTO_PREVIOUS_FRAME, NoAction, NoMenu, NoSep, NoIcon, 0, 118, L"Go To Previous Frame", MenuKey, nullptr, nullptr, ()) \
    Y(P, VideoGotoNextFrame, ID_VIDEO_GOTO_NEXT_FRAME, NoAction, NoMenu, NoSep, NoIcon, 0, 119, L"Go To Next Frame", MenuKey, nullptr, nullptr, ()) \
    Y(P, Help, ID_HELP, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, QmRaisecriterionlevel, ID_QM_RAISECRITERIONLEVEL, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, QmLowercriterionlevel, ID_QM_LOWERCRITERIONLEVEL, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, QmScrollEggaudioLeft, ID_QM_SCROLL_EGGAUDIO_LEFT, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, QmScrollEggaudioRight, ID_QM_SCROLL_EGGAUDIO_RIGHT, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, Numsliders, IDC_NUMSLIDERS, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, Inputvolume, IDC_INPUTVOLUME, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, Dynrangetop, IDC_DYNRANGETOP, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, Outputzoom, IDC_OUTPUTZOOM, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, ScaleMin, IDC_SCALE_MIN, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, ScaleMax, IDC_SCALE_MAX, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ()) \
    Y(P, Mastervolume, IDC_MASTERVOLUME, NoAction, NoMenu, NoSep, NoIcon, 0, -1, nullptr, MenuKey, nullptr, nullptr, ())
// clang-format on
