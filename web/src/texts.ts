// The page's own texts, in the two languages of the page. The driver's texts (profile names, OK,
// the settings' titles, the apply's failures) come from the language files through the core.

export type PageText =
  | 'title' | 'connect' | 'trySim' | 'notConnected' | 'connected' | 'simulated' | 'unplugged'
  | 'noHid' | 'insecure' | 'noChannel' | 'openFailed' | 'udevHint' | 'applied' | 'saveFailed'
  | 'connectFirst' | 'applyFailed' | 'storageFailed' | 'language' | 'reportsPerSecond' | 'simMemory'
  | 'pages' | 'category' | 'macroName' | 'rename' | 'nameLength' | 'nameControl' | 'keyField' | 'delayField'
  | 'pressed' | 'released' | 'pads' | 'assignTo' | 'assign' | 'assigned' | 'nothingToAssign' | 'importMacros'
  | 'exportMacros' | 'macrosImported' | 'exportAll' | 'importAll' | 'allImported' | 'nothingChanged'
  | 'problem_empty' | 'problem_profile' | 'problem_macros' | 'problem_archive' | 'problem_other'
  | 'problem_version' | 'problem_size' | 'problem_record' | 'problem_unread' | 'eventsOf' | 'recordingHint';

const kTexts: Record<PageText, [string, string]> = {
  title: ['N640 configuration', 'N640 配置'],
  connect: ['Connect the mouse', '连接鼠标'],
  trySim: ['Try without a mouse', '无鼠标试用'],
  notConnected: ['No mouse connected', '未连接鼠标'],
  connected: ['Connected: %s', '已连接：%s'],
  simulated: ['simulated mouse', '模拟鼠标'],
  unplugged: ['The mouse was unplugged.', '鼠标已拔出。'],
  noHid: ['This browser cannot reach the mouse (it has no WebHID): use Chrome, Edge or another Chromium-based browser, or n640ctl.',
    '此浏览器无法访问鼠标（不支持 WebHID）：请使用 Chrome、Edge 等基于 Chromium 的浏览器，或使用 n640ctl。'],
  insecure: ['The mouse can be reached only from a secure page: open this page over https or from http://127.0.0.1.',
    '只有安全页面才能访问鼠标：请通过 https 或 http://127.0.0.1 打开本页。'],
  noChannel: ['This device is not the N640 command interface.', '此设备不是 N640 的命令接口。'],
  openFailed: ['The mouse could not be opened: %s', '无法打开鼠标：%s'],
  udevHint: ['On Linux the mouse needs the udev rule that the n640ctl package installs (70-n640.rules): install the package, or copy the rule to /etc/udev/rules.d/, then plug the mouse in again.',
    '在 Linux 上需要 n640ctl 软件包安装的 udev 规则（70-n640.rules）：请安装该软件包，或将规则复制到 /etc/udev/rules.d/，然后重新插入鼠标。'],
  applied: ['The mouse took the profile.', '配置已写入鼠标。'],
  saveFailed: ['The mouse took the profile, but the browser could not save it: %s', '配置已写入鼠标，但浏览器无法保存：%s'],
  connectFirst: ['Connect the mouse first, or try without a mouse.', '请先连接鼠标，或无鼠标试用。'],
  applyFailed: ['Nothing was saved.', '未保存任何内容。'],
  storageFailed: ['The browser refused to store the profiles (%s): changes last only until the page is closed.',
    '浏览器拒绝保存配置（%s）：更改仅在关闭页面前有效。'],
  language: ['Language', '语言'],
  reportsPerSecond: ['%s Hz', '%s Hz'],
  simMemory: ['What the simulated mouse holds', '模拟鼠标中保存的内容'],
  pages: ['Pages', '页面'],
  category: ['Game category', '游戏分类'],
  macroName: ['Macro name', '宏名称'],
  rename: ['Rename', '重命名'],
  nameLength: ['A macro name has 1 to 20 characters.', '宏名称须为 1 到 20 个字符。'],
  nameControl: ['A macro name cannot hold control characters or line breaks.', '宏名称不能包含控制字符或换行。'],
  keyField: ['Key', '按键'],
  delayField: ['Delay (ms)', '延时（毫秒）'],
  pressed: ['press', '按下'],
  released: ['release', '松开'],
  pads: ['Mouse buttons to record', '录制鼠标按键'],
  assignTo: ['Button', '按键'],
  assign: ['Assign to button', '分配给按键'],
  assigned: ['%s now plays the macro: press OK to write it to the mouse.', '%s 现在执行此宏：按确定写入鼠标。'],
  nothingToAssign: ['Record or add events to the macro first.', '请先为宏录制或添加事件。'],
  importMacros: ['Import macros', '导入宏'],
  exportMacros: ['Export macros', '导出宏'],
  macrosImported: ['The macro library was imported.', '宏库已导入。'],
  exportAll: ['Export all', '全部导出'],
  importAll: ['Import all', '全部导入'],
  allImported: ['The five profiles and the macro library were imported.', '五个配置和宏库已导入。'],
  nothingChanged: ['Nothing was changed.', '未做任何更改。'],
  problem_empty: ['The file is empty.', '文件为空。'],
  problem_profile: ['This is a single profile file: use "Import profile" for it.', '这是单个配置文件：请用“导入配置”。'],
  problem_macros: ['This is a macro library (Macro.cfg): import it on the macro page.', '这是宏库文件（Macro.cfg）：请在宏页面导入。'],
  problem_archive: ['This is an "Export all" file: use "Import all" for it.', '这是“全部导出”的文件：请用“全部导入”。'],
  problem_other: ['This is no file of the N640 configuration (it does not begin with N640DATA).', '这不是 N640 配置文件（开头不是 N640DATA）。'],
  problem_version: ['This file was made by a newer version of this page.', '此文件由更新版本的页面生成。'],
  problem_size: ['The file is cut short or has bytes added (%s bytes).', '文件被截断或多出字节（%s 字节）。'],
  problem_record: ['The file is damaged: %s is of another kind.', '文件已损坏：%s 的类型不对。'],
  problem_unread: ['The imported files could not be read.', '无法读取导入的文件。'],
  eventsOf: ['Events of %s', '%s 的事件'],
  recordingHint: ['Recording: press keys, or the mouse buttons below.', '正在录制：请按键，或按下方的鼠标按键。'],
};

export function pageText(key: PageText, chinese: boolean, arg = ''): string {
  return kTexts[key][chinese ? 1 : 0].replace('%s', arg);
}
