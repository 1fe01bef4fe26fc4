/// <reference types="vitest/config" />
import vue from '@vitejs/plugin-vue'
import Components from 'unplugin-vue-components/vite'
import { ElementPlusResolver } from 'unplugin-vue-components/resolvers'
import { readdirSync, readFileSync } from 'node:fs'
import { defineConfig } from 'vite'
import { CASE_LIMIT_MS, HOOK_LIMIT_MS } from './tests/timeScale.ts'

// Test files share their workers (no isolation) unless they replace a module
// (vi.mock) or turn on the test utils' own unmounting, which holds once per
// module copy: each file's own process start and set-up (the test DOM,
// Element Plus, the app's wiring) was most of its time. What a file leaves
// behind (a page still mounted, timers, stubs) is undone after it
// (tests/setup/shared.ts), and a file that uses the stand-in resets it first.
const testFiles = (readdirSync('tests', { recursive: true, encoding: 'utf8' }) as string[])
  .filter((file) => file.endsWith('.test.ts'))
  .map((file) => `tests/${file.replaceAll('\\', '/')}`)
  .sort()
const matching = (pattern: RegExp) => testFiles.filter((file) => pattern.test(readFileSync(file, 'utf8')))
const isolatedFiles = matching(/vi\.(mock|doMock|unmock)\(|enableAutoUnmount/)
const setupFiles = ['tests/setup/console.ts', 'tests/setup/imports.ts', 'tests/setup/app.ts']

export default defineConfig({
  // the host serves the build under app://localhost/, so every asset path is relative
  base: './',
  plugins: [
    vue(),
    Components({
      dirs: [],
      dts: false,
      // ElDialog and ElDrawer must resolve from the app registry, where the
      // web-mode replacements are registered under those names
      resolvers: [ElementPlusResolver({ importStyle: 'css', exclude: /^El(Dialog|Drawer)$/ })],
    }),
  ],
  build: { outDir: 'dist', emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 800 },
  test: {
    environment: 'happy-dom',
    // Child processes, not worker threads: threads gained a tenth of the
    // run's time but left workers that would not end under load.
    pool: 'forks',
    // each project names its own files: a project's lists add to the root's
    projects: [
      {
        extends: true,
        test: {
          name: 'pages',
          include: ['tests/**/*.test.ts'],
          exclude: isolatedFiles,
          isolate: false,
          // the console capture, the end of each test's imports, the app's
          // wiring (views and permission fallback, app/wiring.ts), and what a
          // file left behind undone after it
          setupFiles: [...setupFiles, 'tests/setup/shared.ts'],
          // one stand-in per worker for the run, reset by each file that uses it
          globalSetup: ['tests/setup/standIn.ts'],
        },
      },
      { extends: true, test: { name: 'modules', include: isolatedFiles, setupFiles, globalSetup: ['tests/setup/standIn.ts'] } },
    ],
    // both limits, and the tests' wait budget, scale with TEST_TIME_SCALE
    testTimeout: CASE_LIMIT_MS,
    // Element Plus is bundled once into one module for all test files (its
    // hundreds of modules, loaded afresh in every test file, were most of the
    // run); every import name of it shares that one copy. The style imports
    // the component resolver adds (element-plus/es/components/*/style,
    // theme-chalk CSS), which Node cannot load, go through Vite.
    deps: { optimizer: { client: { enabled: true, include: ['element-plus', 'element-plus/es', 'element-plus/es/locale/lang/zh-cn'] } } },
    server: { deps: { inline: [/element-plus\/es\/components\/[^/]+\/style\//, /element-plus\/theme-chalk\//] } },
    hookTimeout: HOOK_LIMIT_MS,
    // A transition that ends after its test file's window is gone asks for an
    // animation frame the torn-down environment no longer has. Only that
    // error is dropped; a page always has requestAnimationFrame.
    onUnhandledError(error) {
      const stack = String((error as { stack?: unknown }).stack ?? '')
      return !(error.name === 'ReferenceError' && /requestAnimationFrame is not defined/.test(error.message) && /runtime-dom/.test(stack) && /nextFrame/.test(stack))
    },
  },
})
