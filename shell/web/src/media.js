// Files of the media store ("media:" and a key), read with the page's own
// session: a picture control's file, and the small pictures of a grid's
// thumbnail column.
import { icon } from './icons.js';

let fetchMedia = (id, download) =>
  fetch(`/api/media/${encodeURIComponent(id)}${download ? '?download=1' : ''}`, { credentials: 'same-origin' });
export function setMediaFetch(fetcher) {
  fetchMedia = fetcher;
  thumbs.clear();
}
export function mediaFetch(id, download) {
  return fetchMedia(id, download);
}

// Each file's picture is read once: the rows are drawn anew often.
const thumbs = new Map(); // key → Promise of an object URL, or null for no picture

async function thumbUrl(key) {
  try {
    const response = await fetchMedia(key, false);
    const type = response.headers.get('Content-Type') ?? '';
    if (!response.ok || !type.startsWith('image/')) return null;
    return URL.createObjectURL(await response.blob());
  } catch {
    return null;
  }
}

// A cell's picture: a file of the media store drawn small, an icon by its
// name ("file", "new"), or nothing.
export function cellPicture(value) {
  const holder = document.createElement('span');
  holder.className = 'cell-picture';
  const text = typeof value === 'string' ? value : '';
  if (!text.startsWith('media:')) {
    const picture = icon(text);
    if (picture) holder.append(picture);
    return holder;
  }
  const key = text.slice(6);
  if (!thumbs.has(key)) thumbs.set(key, thumbUrl(key));
  const img = document.createElement('img');
  img.className = 'thumb';
  img.alt = 'Миниатюра на прикачения файл';
  img.title = img.alt;
  img.hidden = true;
  holder.append(img);
  thumbs.get(key).then((url) => {
    if (url) {
      img.src = url;
      img.hidden = false;
    } else img.replaceWith(icon('file'));
  });
  return holder;
}
