// The page's own texts, in the two languages of the page. The driver's texts (profile names, OK,
// the settings' titles, the apply's failures) come from the language files through the core.

export type PageText =
  | 'title' | 'connect' | 'trySim' | 'notConnected' | 'connected' | 'simulated' | 'unplugged'
  | 'noHid' | 'insecure' | 'noChannel' | 'openFailed' | 'udevHint' | 'applied' | 'saveFailed'
  | 'connectFirst' | 'applyFailed' | 'storageFailed' | 'language' | 'reportsPerSecond' | 'simMemory';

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
  language: ['中文', 'English'],
  reportsPerSecond: ['%s Hz', '%s Hz'],
  simMemory: ['What the simulated mouse holds', '模拟鼠标中保存的内容'],
};

export function pageText(key: PageText, chinese: boolean, arg = ''): string {
  return kTexts[key][chinese ? 1 : 0].replace('%s', arg);
}
