// Owner of the modeless operator dialogs of the desktop. Each dialog is made
// once, on first use, and from then on only shown and hidden; all of them go
// at shut-down (CloseAll), after the servers stopped.
//
// Plugging a dialog in: each one has exactly one factory in desktopdialogs.cpp
// (CreateBoardSetDlg, CreateSysSetDlg, CreateUserNetDlg) and the drawing view
// one place in OpenDrawDlg. A factory returns the dialog's top-level widget,
// built over the components it is given; until a dialog exists its factory returns
// null and the menu item or button that opens it does nothing.
//
//   menu "系统设置"            -> ToggleBoardSetDlg -> CreateBoardSetDlg
//   menu "连接管理"            -> ToggleUserNetDlg  -> CreateUserNetDlg
//   (no opener in the menu)    -> ToggleSysSetDlg   -> CreateSysSetDlg
//   board list "绘制"          -> OpenDrawDlg -> CDrawDlg
//   board list "互动"          -> the board list's own CreateClassTestDlg
//
// Everything here runs on the UI thread (the toolkit's main thread).
#pragma once

#include <memory>
#include <vector>

class QWidget;
class CDrawDlg;
class CMeetingRegistry;
class CSendTestTable;
class CUserNetDlg;
class IBoardCommands;
class IBoardOutput;
class IBoardSwitches;
class IClassTestHost;
class ILocalCards;
class IRecognitionRequests;
class IUiExecutor;
struct tagQZBoardInfo;

// What the operator dialogs act on, each the component that does the work.
// All of them outlive the dialogs (the program's shut-down closes the dialogs
// before its components go).
struct tagDesktopLinks {
  CMeetingRegistry& meetings;        // boards, members, the current meeting's cards
  IBoardOutput& output;              // text frames through the send ring
  IBoardSwitches& switches;          // the settings the system settings dialog drives
  IBoardCommands& commands;          // direct commands, strength, send tests
  const CSendTestTable& sendTests;   // which boards are in a send test, their counts
  ILocalCards& cards;                // the test question dialog's cards
  const IRecognitionRequests& recg;  // the language and parameter sent with requests
};

class CDesktopDialogs {
 public:
  // The linked components and the UI thread's executor must outlive this
  // object. UI thread.
  CDesktopDialogs(const tagDesktopLinks& links, IUiExecutor& ui);
  ~CDesktopDialogs();
  CDesktopDialogs(const CDesktopDialogs&) = delete;
  CDesktopDialogs& operator=(const CDesktopDialogs&) = delete;

  // Show the dialog when hidden (creating it on first use), hide it when
  // shown. UI thread only.
  void ToggleBoardSetDlg();
  void ToggleUserNetDlg();
  void ToggleSysSetDlg();
  // The drawing view for the boards: created once; hidden (and cleared) when
  // shown, else laid out for the boards and shown. Returns what the view
  // returns: 1 shown, 0 hidden. UI thread only.
  int OpenDrawDlg(const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards, bool single, bool landscape);
  // The board sweep removed boards: the board list rebuilds when shown. UI thread.
  void BoardsRemoved();
  // Closes and frees every dialog. UI thread, at shut-down.
  void CloseAll();

  // The dialogs made so far (null before first use). UI thread; for tests.
  QWidget* BoardSetDlg() const { return m_boardSetDlg.get(); }
  QWidget* SysSetDlg() const { return m_sysSetDlg.get(); }
  CUserNetDlg* UserNetDlg() const { return m_userNetDlg.get(); }
  CDrawDlg* DrawDlg() const { return m_drawDlg.get(); }

 private:
  // The factories: the one place per dialog where its class is plugged in.
  std::unique_ptr<QWidget> CreateBoardSetDlg();
  std::unique_ptr<QWidget> CreateSysSetDlg();
  std::unique_ptr<CUserNetDlg> CreateUserNetDlg();

  // Hides a shown dialog, shows (and raises) a hidden one; nothing for null.
  static void ToggleVisible(QWidget* dialog);

  const tagDesktopLinks m_links;
  std::unique_ptr<IClassTestHost> m_classTestHost;  // outlives the board list
  IUiExecutor& m_ui;
  std::unique_ptr<QWidget> m_boardSetDlg;
  std::unique_ptr<QWidget> m_sysSetDlg;
  std::unique_ptr<CUserNetDlg> m_userNetDlg;
  std::unique_ptr<CDrawDlg> m_drawDlg;
};
