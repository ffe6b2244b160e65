// Texts of the buttons and lighting pages. One lookup for all of them: keys that start with
// "str_" are the driver's own texts from the language files (through the core); the others are
// the page's own, in English and Simplified Chinese.

import type { Core } from '../core';

const kOwn = {
  tabMain: ['Main settings', '主要设置'],
  tabButtons: ['Buttons', '按键'],
  tabLighting: ['Lighting', '灯光'],
  input0: ['Left button', '左键'],
  input1: ['Middle button', '中键'],
  input2: ['Right button', '右键'],
  input3: ['Forward button', '前进键'],
  input4: ['Back button', '后退键'],
  input5: ['Wheel up', '滚轮前滚'],
  input6: ['Wheel down', '滚轮后滚'],
  changed: ['changed', '已更改'],
  inputsHint: ['Choose an input to give it a function. OK writes the profile to the mouse.',
    '选择一个按键并为其指定功能。按“确定”将配置写入鼠标。'],
  windowsOnly: ['Available only in the Windows driver: it runs these functions on the computer. The mouse keeps the input\'s own function here, and the setting is kept in the profile.',
    '仅在 Windows 驱动程序中可用：这些功能由电脑执行。在此鼠标保留该按键的原有功能，设置仍保存在配置中。'],
  windowsOnlyShort: ['Windows driver only', '仅限 Windows 驱动'],
  captureKey: ['Key', '按键'],
  capturePrompt: ['Press a key here (Tab leaves the field)', '在此按下按键（Tab 键离开）'],
  combination: ['Combination', '组合键'],
  noMacros: ['No macros in this category.', '此类别中没有宏。'],
  macroRepeat: ['%s ×%n', '%s ×%n'],
  macroSingle: ['%s (single press)', '%s（单击触发）'],
  categories: ['Categories', '类别'],
  cancel: ['Cancel', '取消'],
  functions: ['Functions', '功能'],
  mode: ['Mode', '模式'],
  preview: ['Preview of the lighting', '灯光预览'],
  swatch: ['Preset color %n', '预设颜色 %n'],
  red: ['Red', '红'],
  green: ['Green', '绿'],
  blue: ['Blue', '蓝'],
  ownColours: ['Own colors', '自定义颜色'],
  editing: ['Editing: %s', '正在编辑：%s'],
  noColour: ['This mode has no color to set.', '此模式无需设置颜色。'],
  cycleSpeedValue: ['%n of 3', '%n / 3'],
} as const satisfies Record<string, readonly [string, string]>;

export type OwnText = keyof typeof kOwn;

// The text of a key in the interface language; %s and %n are replaced by the arguments in order.
export function textOf(core: Core, chinese: boolean, key: OwnText | `str_${string}`, ...args: (string | number)[]): string {
  const text = key.startsWith('str_') ? core.text(key) : kOwn[key as OwnText][chinese ? 1 : 0];
  let i = 0;
  return text.replace(/%[sn]/g, () => String(args[i++] ?? ''));
}
