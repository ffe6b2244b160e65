// Lint of the page's sources (type-aware) and of the tests and scripts.
import js from '@eslint/js';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['src/**/*.ts'],
    extends: [...tseslint.configs.strictTypeChecked],
    languageOptions: { parserOptions: { project: './tsconfig.json', tsconfigRootDir: dirname(fileURLToPath(import.meta.url)) } },
    rules: {
      '@typescript-eslint/restrict-template-expressions': ['error', { allowNumber: true }],
      // Arrow functions that hand a call on read best without braces.
      '@typescript-eslint/no-confusing-void-expression': 'off',
      // The simulated device implements an async interface without waiting on anything.
      '@typescript-eslint/require-await': 'off',
    },
  },
  {
    files: ['**/*.mjs'],
    languageOptions: {
      globals: {
        console: 'readonly', process: 'readonly', setTimeout: 'readonly', URL: 'readonly',
        document: 'readonly', window: 'readonly', performance: 'readonly', Buffer: 'readonly',
        indexedDB: 'readonly', localStorage: 'readonly', sessionStorage: 'readonly', IDBObjectStore: 'readonly', Navigator: 'readonly', DOMException: 'readonly', DataView: 'readonly',
        navigator: 'readonly', fetch: 'readonly', TextDecoder: 'readonly', crypto: 'readonly', HTMLElement: 'readonly',
        getComputedStyle: 'readonly', NodeFilter: 'readonly',
      },
    },
  },
);
