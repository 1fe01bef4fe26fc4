// PDF pages as PNG images, rendered by Ghostscript in safe mode.
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { ApiError } from '../../http/envelope.ts';

const run = promisify(execFile);

/** Renders every page (up to a limit) as PNG with Ghostscript in safe mode. */
export async function pdfToImages(gs: string, pdf: Buffer, maxPages: number): Promise<Buffer[]> {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'local-service-pdf-'));
  try {
    const input = path.join(dir, 'input.pdf');
    await fs.writeFile(input, pdf);
    try {
      await run(
        gs,
        ['-dSAFER', '-dBATCH', '-dNOPAUSE', '-dQUIET', '-sDEVICE=png16m', '-r96', '-dFirstPage=1', `-dLastPage=${maxPages}`,
          `-sOutputFile=${path.join(dir, 'page-%04d.png')}`, input],
        { timeout: 60_000, maxBuffer: 1024 * 1024 },
      );
    } catch (err) {
      if ((err as NodeJS.ErrnoException).code === 'ENOENT') throw new ApiError(500, 'PDF 转换组件不可用，请联系管理员');
      throw new ApiError(400, 'PDF 文件无法解析，请确认文件未损坏后重新上传');
    }
    const names = (await fs.readdir(dir)).filter((n) => /^page-\d+\.png$/.test(n)).sort();
    if (names.length === 0) throw new ApiError(400, 'PDF 文件没有可转换的页面');
    return Promise.all(names.map((n) => fs.readFile(path.join(dir, n))));
  } finally {
    await fs.rm(dir, { recursive: true, force: true });
  }
}
